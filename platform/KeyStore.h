// A store of keys with one default value each, in the manner of the registry's classes
// branch: a key path has '\' between its names, and names match without regard to letter
// case. The program keeps its file association through this interface; the desktop's
// own form of the association is DesktopKeyStore.h, and tests use the store in memory.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class TKeyStore {
public:
    virtual ~TKeyStore() = default;

    virtual bool KeyExists(std::string_view key) const = 0;
    // The key's default value; nullopt when the key or its value is missing.
    virtual std::optional<std::string> ReadValue(std::string_view key) const = 0;
    // Creates the key (and the keys above it) when missing and sets its default value.
    // False when the store cannot hold the key or the write failed.
    virtual bool WriteValue(std::string_view key, std::string_view value) = 0;
    // Makes the writes so far visible to whoever caches the store.
    virtual void Flush() {}
};

// Keys in memory. Counts its writes, so that a caller can tell whether anything was written.
class TMemoryKeyStore final : public TKeyStore {
public:
    bool KeyExists(std::string_view key) const override;
    std::optional<std::string> ReadValue(std::string_view key) const override;
    bool WriteValue(std::string_view key, std::string_view value) override;

    // A key without a value (and the keys above it).
    void CreateKey(std::string_view key);
    int WriteCount() const { return writes_; }

private:
    std::map<std::string, std::optional<std::string>> keys_;  // upper-cased path -> value
    int writes_ = 0;
};

// A read-only view over several stores, the first one that has a key answering for it:
// the view of classes that merges the user's over the machine's.
class TMergedKeyStore final : public TKeyStore {
public:
    explicit TMergedKeyStore(std::vector<const TKeyStore*> layers);
    // Keeps the layers alive with the view.
    explicit TMergedKeyStore(std::vector<std::unique_ptr<TKeyStore>> layers);

    bool KeyExists(std::string_view key) const override;
    std::optional<std::string> ReadValue(std::string_view key) const override;
    bool WriteValue(std::string_view key, std::string_view value) override;

private:
    std::vector<std::unique_ptr<TKeyStore>> owned_;
    std::vector<const TKeyStore*> layers_;
};

// The key path with its names upper-cased and empty names ("a\\b", a leading or trailing
// '\') dropped.
std::string NormalizeKeyPath(std::string_view key);

}  // namespace vx
