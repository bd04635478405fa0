/*
 * Keeps a process-wide table of pictures under upper-cased names. Both RegisterPicture overloads
 * end in the same table slot, the one taking raw data decoding first and storing only on success,
 * and FindPicture hands out a pointer into the table.
 */
#include "toolkit/Pictures.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vx {

namespace {

std::string Key(std::string_view name) {
    std::string k(name);
    for (char& c : k) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return k;
}

// Registered pictures stay in place for the life of the program: users keep pointers.
std::map<std::string, std::unique_ptr<TNamedPicture>, std::less<>>& Table() {
    // Allocated and not deleted, so no static destructor can pull pictures from under code that
    // still runs at exit.
    static auto* table = new std::map<std::string, std::unique_ptr<TNamedPicture>, std::less<>>;
    return *table;
}

}  // namespace

void RegisterPicture(std::string_view name, TBitmap picture, TPoint hotSpot) {
    auto& slot = Table()[Key(name)];
    // A name registered again keeps its object and only the contents change, so pointers handed
    // out earlier show the new picture.
    if (!slot) slot = std::make_unique<TNamedPicture>();
    slot->Picture = std::move(picture);
    slot->HotSpot = hotSpot;
}

bool RegisterPicture(std::string_view name, std::span<const std::uint8_t> data, TPoint hotSpot) {
    // Registered data carries no file name: the format is told by its signature.
    const auto startsWith = [&data](std::string_view sig) {
        // The size test comes first, so data shorter than a signature is not read past its end.
        return data.size() >= sig.size() &&
               std::equal(sig.begin(), sig.end(), data.begin(),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    TPictureFormat format;
    if (startsWith("\x89PNG"))
        format = TPictureFormat::Png;
    else if (startsWith("BM"))
        format = TPictureFormat::Bmp;
    else if (startsWith("GIF8"))
        format = TPictureFormat::Gif;
    else
        return false;
    TBitmap picture;
    if (!picture.LoadFromMemory(data, format)) return false;
    RegisterPicture(name, std::move(picture), hotSpot);
    return true;
}

const TNamedPicture* FindPicture(std::string_view name) {
    const auto it = Table().find(Key(name));
    return it == Table().end() ? nullptr : it->second.get();
}

}  // namespace vx
