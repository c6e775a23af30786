/*
 * Builds both sides of a session table, the strokes to type and the events that must follow, and
 * decides whether the events that came fit. The expectations are compared as text, so they are
 * spelled with the same key_name(), describe() and motion_words() that event_log uses, and the
 * literal words here must change together with the ones there. Lists are joined in order by
 * operator+. matches() then walks events and expectations side by side, backtracking over runs,
 * and listed() writes the expectations out.
 */
#include "phase_table.hpp"

#include <linux/input.h>

#include <cstdio>

#include "common/names.hpp"
#include "event_log.hpp"

namespace vm {
namespace {

bool fits(const std::vector<std::string>& got, std::size_t at, const expect& e)
{
    // The bounds check comes first because matches_from() also asks about the place just past the
    // last event.
    return at < got.size() && (e.prefix ? got[at].rfind(e.text, 0) == 0 : got[at] == e.text);
}

// Tries every length of each run, so that a run may end where the next
// expectation begins to fit.
bool matches_from(const std::vector<std::string>& got, std::size_t at, const expects& want,
                  std::size_t next)
{
    // Events left over fail the match, so an empty expectation fits only an empty list.
    if (next == want.size())
        return at == got.size();
    const expect& e = want[next];
    if (e.how == expect::count::once)
        return fits(got, at, e) && matches_from(got, at + 1, want, next + 1);
    std::size_t end = at;
    if (e.how == expect::count::one_or_more) {
        if (!fits(got, at, e))
            return false;
        ++end;
    }
    // Shortest run first: the rest is tried before one more event is taken. For events A, A
    // against A+, A the run stops at one and leaves the second A to the next expectation, where a
    // greedy run would take both and fail. The loop ends because fits() is false past the last
    // event.
    for (;; ++end) {
        if (matches_from(got, end, want, next + 1))
            return true;
        if (!fits(got, end, e))
            return false;
    }
}

std::string motion_text(int dx, int dy)
{
    // The direction comes from the device's own deltas here, but from the accelerated ones in the
    // log, so both pairs must have the same signs.
    return "POINTER_MOTION " + motion_words(dx, dy, dx, dy);
}

} // namespace

strokes::strokes(const packets& some)
{
    for (const packet& one : some)
        each.push_back({one});
}
strokes pause_ms(int ms)
{
    strokes out;
    out.each.push_back({{}, ms});
    return out;
}
strokes typed(const std::vector<std::uint16_t>& codes)
{
    strokes out;
    for (const auto code : codes)
        out = out + tap(code);
    return out;
}
strokes held(std::uint16_t code, int ms)
{
    return down(code) + pause_ms(ms) + up(code);
}
strokes click(std::uint16_t code)
{
    return held(code, 100);
}

expects key_seen(std::uint16_t code, bool pressed)
{
    return seen("KEYBOARD_KEY " + key_name(code) + (pressed ? " pressed" : " released"));
}
expects keys_typed(const std::vector<std::uint16_t>& codes)
{
    expects out;
    for (const auto code : codes)
        out = out + key_seen(code, true) + key_seen(code, false);
    return out;
}
expects button_seen(std::uint16_t code, bool pressed)
{
    return seen("POINTER_BUTTON " + key_name(code) + (pressed ? " pressed" : " released"));
}
expects clicked(std::uint16_t code)
{
    return button_seen(code, true) + button_seen(code, false);
}
expects moved(int dx, int dy, int times)
{
    // A count of 0 gives an empty list; a negative one would become a huge size in the cast.
    return expects(static_cast<std::size_t>(times), expect{motion_text(dx, dy)});
}
expects moving(const std::string& direction)
{
    // The " (" ends the direction, so that "x+" does not fit a diagonal "x+y-".
    return {{"POINTER_MOTION " + direction + " (", true, expect::count::one_or_more}};
}
expects maybe_moving(const std::string& direction)
{
    return {{"POINTER_MOTION " + direction + " (", true, expect::count::any}};
}
expects wheel(const std::string& direction)
{
    return seen("POINTER_SCROLL_WHEEL " + direction + " 120");
}
expects scrolling(const std::string& direction)
{
    // A "stop" does not fit this prefix and needs an expectation of its own.
    return {{"POINTER_SCROLL_CONTINUOUS " + direction + " ", true, expect::count::one_or_more}};
}
expects seen(const std::string& event)
{
    return {{event}};
}
expects one_or_more(expects each)
{
    // Repeats are per event, not per group: A, B becomes A+, B+, which does not fit A, B, A, B.
    for (expect& e : each)
        e.how = expect::count::one_or_more;
    return each;
}

expects kernel(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    return seen(describe(record{type, code, value}));
}
expects kernel_typed(const std::vector<std::uint16_t>& codes)
{
    expects out;
    for (const auto code : codes)
        out = out + kernel(EV_KEY, code, 1) + kernel(EV_KEY, code, 0);
    return out;
}
expects kernel_repeats(std::uint16_t code)
{
    expect run = kernel(EV_KEY, code, 2).front();
    run.how = expect::count::one_or_more;
    return {run};
}
expects kernel_any(std::uint16_t type, std::uint16_t code)
{
    // describe() ends with the value: everything before it is the prefix.
    std::string text = describe(record{type, code, 0});
    // Only the digit 0 goes; the space stays, so that REL_WHEEL does not fit REL_WHEEL_HI_RES.
    text.pop_back();
    return {{text, true, expect::count::one_or_more}};
}

expects wayland_keys(const std::vector<std::uint16_t>& codes)
{
    expects out;
    for (const auto code : codes)
        out = out + seen("wl_keyboard.key " + key_name(code) + " pressed") +
              seen("wl_keyboard.key " + key_name(code) + " released");
    return out;
}
expects wayland_moved(int dx, int dy, int times)
{
    // The text stops before the position, which may be anything. The log must already know an
    // earlier position, since a first one is written without a step.
    return expects(static_cast<std::size_t>(times),
                   expect{"wl_pointer.motion " + motion_words(dx, dy, dx, dy) + " to ", true});
}
expects wayland_maybe_moving(const std::string& direction)
{
    return {{"wl_pointer.motion " + direction + " (", true, expect::count::any}};
}
expects wayland_clicked(std::uint16_t code)
{
    return seen("wl_pointer.button " + key_name(code) + " pressed") +
           seen("wl_pointer.button " + key_name(code) + " released");
}
expects wayland_notch(const std::string& axis, int notches, double distance)
{
    char value[32];
    // Two decimals, as wev_event() writes them: -15 becomes "-15.00".
    std::snprintf(value, sizeof value, "%.2f", distance);
    return seen("wl_pointer.axis_source wheel") +
           seen("wl_pointer.axis_discrete " + axis + " " + std::to_string(notches)) +
           seen("wl_pointer.axis " + axis + " " + value);
}

strokes operator+(strokes a, const strokes& b)
{
    a.each.insert(a.each.end(), b.each.begin(), b.each.end());
    return a;
}
expects operator+(expects a, const expects& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool matches(const std::vector<std::string>& got, const expects& want)
{
    return matches_from(got, 0, want, 0);
}

std::string listed(const expects& want)
{
    if (want.empty())
        return "nothing";
    std::string out = "[";
    for (std::size_t i = 0; i < want.size(); ++i) {
        const expect& e = want[i];
        const std::string text = e.text + (e.prefix ? "…" : "");
        out += i ? ", " : "";
        switch (e.how) {
        case expect::count::once: out += text; break;
        case expect::count::one_or_more: out += "(" + text + ")+"; break;
        case expect::count::any: out += "(" + text + ")*"; break;
        }
    }
    return out + "]";
}

} // namespace vm
