#pragma once
// A session as a table of phases: what is typed on the keyboard, then what
// libinput must report for the daemon's device and, where the kernel's
// stream says more than libinput shows (a key repeat, a click that became
// scrolling), what evtest must read, and under a compositor what its
// Wayland client must be given. The rows run in order against one
// daemon; each names the mode it types in, and the runner switches the mode
// first when the rows before it left the other one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/typing.hpp"

namespace vm {

enum class mode { normal, mouse };
enum class toggle { no, yes }; // the row switches the mode once

// What a phase types: packets (harness/typing.hpp: tap, down, up), each
// one write of the keyboard, and pauses between them.
struct stroke {
    packet sent; // empty for a pause
    int ms = 0;
};
struct strokes {
    strokes() = default;
    strokes(const packet& one) : each{{one}} {}
    strokes(const packets& some);
    std::vector<stroke> each;
};

strokes pause_ms(int ms);
strokes typed(const std::vector<std::uint16_t>& codes); // a tap of each
strokes held(std::uint16_t code, int ms);               // down, a pause, up
// A mouse button's key as a finger clicks it, down for 100 ms: a press and
// a release in one batch is a bounce to libinput, which holds the release
// back for its debounce time.
strokes click(std::uint16_t code);

// One expected event: the whole event, or one that begins with the text;
// once, or a run of one or more, or of any number.
struct expect {
    enum class count { once, one_or_more, any };
    std::string text;
    bool prefix = false;
    count how = count::once;
};
using expects = std::vector<expect>;

// libinput's events (event_log's words).
expects key_seen(std::uint16_t code, bool pressed);
expects keys_typed(const std::vector<std::uint16_t>& codes);
expects button_seen(std::uint16_t code, bool pressed);
expects clicked(std::uint16_t code);
// One motion of the device's deltas, named by its direction ("x+y-").
expects moved(int dx, int dy, int times = 1);
// One motion or more in that direction, of any size.
expects moving(const std::string& direction);
// Any further motion in that direction, none included.
expects maybe_moving(const std::string& direction);
expects wheel(const std::string& direction);     // one notch: "up", "left"
expects scrolling(const std::string& direction); // one scroll event or more
expects seen(const std::string& event);
// The same expectations, each as a run of one or more.
expects one_or_more(expects each);
// evtest's events: records as names.hpp writes them.
expects kernel(std::uint16_t type, std::uint16_t code, std::int32_t value);
expects kernel_typed(const std::vector<std::uint16_t>& codes);
expects kernel_repeats(std::uint16_t code);                 // one value 2 or more
expects kernel_any(std::uint16_t type, std::uint16_t code); // one record or more, any value

// A Wayland client's events (event_log's wev words).
expects wayland_keys(const std::vector<std::uint16_t>& codes);
// One motion of the pointer by (dx, dy), to wherever that leads, or `times`.
expects wayland_moved(int dx, int dy, int times = 1);
// Any further motion in that direction, none included.
expects wayland_maybe_moving(const std::string& direction);
expects wayland_clicked(std::uint16_t code);
// One notch as the compositor hands it on: its source, the notch and the
// distance, on the protocol's axes ("vertical" grows downwards, "horizontal"
// to the right).
expects wayland_notch(const std::string& axis, int notches, double distance);

strokes operator+(strokes a, const strokes& b);
expects operator+(expects a, const expects& b);

// Whether the events are the expected ones, in order.
bool matches(const std::vector<std::string>& got, const expects& want);
// "[KEYBOARD_KEY KEY_A pressed, (POINTER_MOTION x+ …)+]"
std::string listed(const expects& want);

struct phase {
    const char* name;
    mode needs;
    strokes typing;
    expects libinput;
    std::optional<expects> evtest = std::nullopt; // unchecked when absent
    toggle toggles = toggle::no;
    std::optional<expects> wayland = std::nullopt; // unchecked when absent
};

} // namespace vm
