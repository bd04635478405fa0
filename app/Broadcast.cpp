/*
 * Keeps one receiver and one creator per unit in arrays indexed by the enum value, so a broadcast
 * follows the enum's order; setting a slot again replaces its function.
 */
#include "app/Broadcast.h"

#include <utility>

namespace vx {

void TUnitTable::SetReceiver(TNotifyUnit unit, TNotifyReceiver receiver) {
    receivers_[static_cast<std::size_t>(unit)] = std::move(receiver);
}

void TUnitTable::SetCreator(TNotifyUnit unit, TCreateWindow create) {
    creators_[static_cast<std::size_t>(unit)] = std::move(create);
}

void TUnitTable::NotifyAll(std::uint8_t code) const {
    for (const TNotifyReceiver& receiver : receivers_)
        if (receiver) receiver(code);
}

bool TUnitTable::CreateWindow(TNotifyUnit unit) const {
    const TCreateWindow& create = creators_[static_cast<std::size_t>(unit)];
    return create ? create() : false;
}

}  // namespace vx
