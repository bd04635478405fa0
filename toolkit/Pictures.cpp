#include "toolkit/Pictures.h"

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
    static auto* table = new std::map<std::string, std::unique_ptr<TNamedPicture>, std::less<>>;
    return *table;
}

}  // namespace

void RegisterPicture(std::string_view name, TBitmap picture, TPoint hotSpot) {
    auto& slot = Table()[Key(name)];
    if (!slot) slot = std::make_unique<TNamedPicture>();
    slot->Picture = std::move(picture);
    slot->HotSpot = hotSpot;
}

bool RegisterPicture(std::string_view name, std::span<const std::uint8_t> data, TPoint hotSpot) {
    TBitmap picture;
    if (!picture.LoadFromMemory(data)) return false;
    RegisterPicture(name, std::move(picture), hotSpot);
    return true;
}

const TNamedPicture* FindPicture(std::string_view name) {
    const auto it = Table().find(Key(name));
    return it == Table().end() ? nullptr : it->second.get();
}

}  // namespace vx
