#pragma once

#include <span>
#include <string_view>

namespace orvane {

// One entry of a menu table. A popup has children and no command; an item has a command
// number; a separator has neither. Texts carry '&' before the mnemonic letter.
struct MenuEntry
{
    enum class Kind
    {
        Popup,
        Item,
        Separator,
    };
    Kind kind = Kind::Item;
    std::string_view text;
    int command = 0;
    bool greyed = false;
    std::span<const MenuEntry> children;
};

// A menu bar: its top-level entries in order. name is the resource name it is loaded by.
struct MenuTable
{
    std::string_view name;
    std::span<const MenuEntry> entries;
};

} // namespace orvane
