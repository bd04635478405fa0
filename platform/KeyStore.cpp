/*
 * Keeps registry-like keys in memory and stacks several stores into one read-only view. The memory
 * store passes every path through NormalizeKeyPath, so lookups ignore letter case and stray
 * backslashes. The merged view asks its layers in order, and the first one that has the key
 * answers.
 */
#include "platform/KeyStore.h"

#include "platform/Cp1251.h"

namespace vx {

std::string NormalizeKeyPath(std::string_view key) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= key.size()) {
        std::size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        // Empty parts are dropped: "\Ab\\c\" becomes "AB\C".
        if (end > pos) {
            if (!out.empty()) out += '\\';
            out += Utf8UpperCase(key.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

bool TMemoryKeyStore::KeyExists(std::string_view key) const {
    return keys_.count(NormalizeKeyPath(key)) != 0;
}

// Returns nullopt both for a missing key and for a key created without a value; KeyExists tells
// them apart.
std::optional<std::string> TMemoryKeyStore::ReadValue(std::string_view key) const {
    auto it = keys_.find(NormalizeKeyPath(key));
    return it == keys_.end() ? std::nullopt : it->second;
}

void TMemoryKeyStore::CreateKey(std::string_view key) {
    const std::string path = NormalizeKeyPath(key);
    // Creates the parents first: "A\B\C" adds "A" and "A\B". try_emplace leaves the values of
    // existing keys alone.
    for (std::size_t p = path.find('\\'); p != std::string::npos; p = path.find('\\', p + 1))
        keys_.try_emplace(path.substr(0, p));
    keys_.try_emplace(path);
}

bool TMemoryKeyStore::WriteValue(std::string_view key, std::string_view value) {
    const std::string path = NormalizeKeyPath(key);
    if (path.empty()) return false;
    CreateKey(path);
    keys_[path] = std::string(value);
    ++writes_;
    return true;
}

// These layers are not owned and must outlive the merged store.
TMergedKeyStore::TMergedKeyStore(std::vector<const TKeyStore*> layers)
    : layers_(std::move(layers)) {}

TMergedKeyStore::TMergedKeyStore(std::vector<std::unique_ptr<TKeyStore>> layers)
    : owned_(std::move(layers)) {
    for (const auto& l : owned_) layers_.push_back(l.get());
}

bool TMergedKeyStore::KeyExists(std::string_view key) const {
    for (const TKeyStore* l : layers_)
        if (l->KeyExists(key)) return true;
    return false;
}

std::optional<std::string> TMergedKeyStore::ReadValue(std::string_view key) const {
    // Existence decides, not the value: a key without a value in an earlier layer hides a value in
    // a later one.
    for (const TKeyStore* l : layers_)
        if (l->KeyExists(key)) return l->ReadValue(key);
    return std::nullopt;
}

bool TMergedKeyStore::WriteValue(std::string_view, std::string_view) {
    return false;
}

}  // namespace vx
