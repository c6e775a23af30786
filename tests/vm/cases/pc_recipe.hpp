#pragma once
// The bindings a user of a plain PC keyboard starts with: the Menu key
// (KEY_COMPOSE), which nothing else needs, switches mouse mode; Space and
// right Alt, under the thumbs, are the buttons; Page Up and Page Down scroll.
// Several groups of the suite run the daemon with it.

#include <linux/input.h>

#include <string>
#include <vector>

namespace vm {

inline constexpr int pc_recipe_toggle = KEY_COMPOSE;

inline const std::vector<std::string> pc_recipe_args = {"--toggle", "KEY_COMPOSE",
                                                        "--bind",   "KEY_SPACE=left-button",
                                                        "--bind",   "KEY_RIGHTALT=right-button",
                                                        "--bind",   "KEY_PAGEUP=scroll-up",
                                                        "--bind",   "KEY_PAGEDOWN=scroll-down"};

// The recipe's variant for holding a key instead of switching: mouse mode
// while Caps Lock is held, and right Shift for slow, precise steps.
inline constexpr int pc_recipe_hold_key = KEY_CAPSLOCK;

inline std::vector<std::string> pc_recipe_hold_args()
{
    std::vector<std::string> args = pc_recipe_args;
    for (const char* word : {"--bind", "KEY_RIGHTSHIFT=slow", "--hold", "KEY_CAPSLOCK"})
        args.push_back(word);
    return args;
}

} // namespace vm
