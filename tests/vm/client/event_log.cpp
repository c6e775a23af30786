#include "event_log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/names.hpp"

namespace vm {
namespace {

// Reads what the program printed within the slice: wait_for_output() takes
// in output for as long as its text is missing, and a NUL byte never comes
// from these programs. Once the program has closed its output the call
// returns at once, and the pause keeps a wait from spinning.
void collect(child_process& process, milliseconds slice)
{
    process.wait_for_output(std::string(1, '\0'), after(slice));
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "KEY_A (30) pressed" → "KEY_A pressed", the name from our own table.
std::string key_and_state(const std::string& details)
{
    const auto open = details.find('(');
    const auto close = details.find(')', open);
    if (open == std::string::npos || close == std::string::npos)
        return details;
    const int code = std::atoi(details.c_str() + open + 1);
    std::string state = trimmed(details.substr(close + 1));
    state = state.substr(0, state.find(','));
    return key_name(code) + " " + state;
}

// "  0.94/  0.00 ( +3.00/ +0.00)": the deltas after acceleration, then the
// device's own. The direction is that of the first pair.
std::string motion(const std::string& details)
{
    double dx = 0;
    double dy = 0;
    double raw_x = 0;
    double raw_y = 0;
    if (std::sscanf(details.c_str(), " %lf/ %lf ( %lf/ %lf)", &dx, &dy, &raw_x, &raw_y) != 4)
        return details;
    return motion_words(dx, dy, raw_x, raw_y);
}

// The value after "vert " or "horiz ", and the one after its slash: for a
// wheel the angle and the notches in 120ths, for other sources the distance.
std::pair<double, double> axis(const std::string& details, const std::string& name)
{
    const auto at = details.find(name + " ");
    if (at == std::string::npos)
        return {0, 0};
    char* end = nullptr;
    const double value = std::strtod(details.c_str() + at + name.size() + 1, &end);
    const double second = *end == '/' ? std::strtod(end + 1, nullptr) : 0;
    return {value, second};
}

// "vert -15.00/-120.0* horiz 0.00/0.0 (wheel)" → "up 120"; libinput's
// vertical axis grows downwards. Other sources give their distance:
// "right 3.00"; a stop, both axes zero, is "stop".
std::string scroll(const std::string& details, bool wheel)
{
    const auto [vertical, vertical_120] = axis(details, "vert");
    const auto [horizontal, horizontal_120] = axis(details, "horiz");
    std::string out;
    const auto add = [&](double value, double notches, const char* negative, const char* positive) {
        if (value == 0)
            return;
        char amount[32];
        if (wheel)
            std::snprintf(amount, sizeof amount, "%ld", std::lround(std::fabs(notches)));
        else
            std::snprintf(amount, sizeof amount, "%.2f", std::fabs(value));
        out +=
            std::string(out.empty() ? "" : " ") + (value < 0 ? negative : positive) + " " + amount;
    };
    add(vertical, vertical_120, "up", "down");
    add(horizontal, horizontal_120, "left", "right");
    return out.empty() ? "stop" : out;
}

} // namespace

std::optional<std::string> libinput_event(const std::string& line, const std::string& event)
{
    // A line that begins with "-" is the first of a run for its device.
    std::istringstream in(line.size() > 1 && line[0] == '-' ? line.substr(1) : line);
    std::string device;
    std::string type;
    if (!(in >> device >> type) || device != event)
        return std::nullopt;
    if (type == "DEVICE_REMOVED")
        return type;
    if (type == "DEVICE_ADDED") {
        std::string out = type;
        for (std::string word; in >> word;)
            out += " " + word;
        return out;
    }
    std::string rest;
    std::getline(in, rest);
    // A line of libinput's own about the device ("event1  - Tavrex Mouse
    // Emulator: kernel bug: ...") has no event type. Its complaint that it
    // read late says how busy the machine is, not what the device sent.
    if (type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos) {
        if (rest.find("event processing lagging behind") != std::string::npos)
            return std::nullopt;
        return "message: " + trimmed(type + rest);
    }
    std::istringstream timed(rest);
    std::string time;
    timed >> time;
    std::string details;
    std::getline(timed, details);
    if (type == "KEYBOARD_KEY" || type == "POINTER_BUTTON")
        return type + " " + key_and_state(trimmed(details));
    if (type == "POINTER_MOTION")
        return type + " " + motion(details);
    if (type.rfind("POINTER_SCROLL_", 0) == 0)
        return type + " " + scroll(details, type == "POINTER_SCROLL_WHEEL");
    return type + " " + trimmed(details);
}

std::optional<std::string> evtest_event(const std::string& line)
{
    // "Event: time 12.345678, type 1 (EV_KEY), code 30 (KEY_A), value 1"; the
    // SYN_REPORT lines have no type.
    const auto at = line.find(", type ");
    int type = 0;
    int code = 0;
    int value = 0;
    if (line.rfind("Event: ", 0) != 0 || at == std::string::npos ||
        std::sscanf(line.c_str() + at, ", type %d (%*[^)]), code %d (%*[^)]), value %d", &type,
                    &code, &value) != 3)
        return std::nullopt;
    return describe(
        record{static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(code), value});
}

std::optional<std::string> wev_event(const std::string& line)
{
    // "[14:     wl_keyboard] key: serial: 15; time: 40379; key: 38; state: 1 (pressed)",
    // then lines of its own for some events, indented: "locked: 00000002: Lock".
    const std::string text = trimmed(line);
    if (line.empty() || line[0] != '[') {
        if (text.rfind("locked: ", 0) != 0)
            return std::nullopt;
        const auto names = text.find(": ", 8);
        return "wl_keyboard.modifiers locked " +
               (names == std::string::npos ? std::string("none") : trimmed(text.substr(names + 2)));
    }
    const auto colon = line.find(':');
    const auto close = line.find("] ");
    if (colon == std::string::npos || close == std::string::npos || colon > close)
        return std::nullopt;
    const std::string interface = trimmed(line.substr(colon + 1, close - colon - 1));
    const std::string rest = line.substr(close + 2);
    const std::string name = rest.substr(0, rest.find(':'));
    const std::string prefix = interface + "." + name;
    // The fields after the event's name ("key: serial: 15; ... key: 38").
    const std::string fields = rest.substr(std::min(rest.size(), name.size() + 1));
    const auto field = [&](const std::string& label) -> const char* {
        const auto at = fields.find(label);
        return at == std::string::npos ? nullptr : fields.c_str() + at + label.size();
    };
    const auto axis_name = [&] {
        int axis = -1;
        const char* at = field("axis: ");
        if (at)
            std::sscanf(at, "%d", &axis);
        return std::string(axis == 0 ? "vertical" : axis == 1 ? "horizontal" : "unknown");
    };
    // A key or a button: its code after the label, and its state.
    const auto code_and_state = [&](const char* label, int offset) -> std::optional<std::string> {
        int code = 0;
        const char* at = field(label);
        if (!at || std::sscanf(at, "%d", &code) != 1)
            return std::nullopt;
        const bool pressed = fields.find("(pressed)") != std::string::npos;
        return prefix + " " + key_name(code - offset) + (pressed ? " pressed" : " released");
    };
    char words[64];
    // Wayland's key codes are xkb's: the kernel's code plus 8.
    if (interface == "wl_keyboard" && name == "key")
        return code_and_state("key: ", 8);
    if (interface == "wl_pointer" && (name == "enter" || name == "motion")) {
        double x = 0;
        double y = 0;
        const char* at = field("x, y: ");
        if (!at || std::sscanf(at, "%lf, %lf", &x, &y) != 2)
            return std::nullopt;
        std::snprintf(words, sizeof words, " to %.2f,%.2f", x, y);
        return prefix + words;
    }
    if (interface == "wl_pointer" && name == "button")
        return code_and_state("button: ", 0);
    if (interface == "wl_pointer" && name == "axis_source") {
        const auto open = fields.find('(');
        return prefix + " " + fields.substr(open + 1, fields.find(')', open) - open - 1);
    }
    // wev 1.0 prints axis_discrete under the name axis_stop, with its
    // "discrete" field; a true axis_stop has a time instead.
    if (interface == "wl_pointer" && name == "axis_stop" && field("discrete: ")) {
        return "wl_pointer.axis_discrete " + axis_name() + " " +
               std::to_string(std::atoi(field("discrete: ")));
    }
    if (interface == "wl_pointer" && name == "axis") {
        const char* at = field("value: ");
        std::snprintf(words, sizeof words, " %.2f", at ? std::strtod(at, nullptr) : 0.0);
        return prefix + " " + axis_name() + words;
    }
    if (interface == "wl_pointer" && name == "axis_stop")
        return prefix + " " + axis_name();
    if (interface == "wl_pointer" && name == "leave")
        return prefix;
    if (interface == "wl_seat" && name == "capabilities")
        return prefix + " " + trimmed(fields);
    return std::nullopt;
}

event_log::event_log(reader_program program, child_process& process, const std::string& event)
    : program_(program), process_(process), event_(event)
{
    // Only what comes after now is this device's: a line half read belongs
    // to an earlier one.
    collect(process_, milliseconds(5));
    const auto last_end = process_.out().rfind('\n');
    read_up_to_ = last_end == std::string::npos ? 0 : last_end + 1;
}

std::vector<std::string> event_log::take_new_lines()
{
    std::vector<std::string> events;
    const std::string& out = process_.out();
    for (auto end = out.find('\n', read_up_to_); end != std::string::npos;
         end = out.find('\n', read_up_to_)) {
        const std::string line = out.substr(read_up_to_, end - read_up_to_);
        read_up_to_ = end + 1;
        std::optional<std::string> event;
        switch (program_) {
        case reader_program::libinput: event = libinput_event(line, event_); break;
        case reader_program::evtest: event = evtest_event(line); break;
        case reader_program::wev:
            if ((event = wev_event(line)))
                event = with_step(*event);
            break;
        }
        if (event)
            events.push_back(*event);
    }
    return events;
}

std::string event_log::with_step(const std::string& event)
{
    const auto at = event.find(" to ");
    double x = 0;
    double y = 0;
    if (event.rfind("wl_pointer.", 0) != 0 || at == std::string::npos ||
        std::sscanf(event.c_str() + at, " to %lf,%lf", &x, &y) != 2)
        return event;
    const auto before = std::exchange(pointer_, std::pair{x, y});
    if (!before)
        return event;
    const double dx = x - before->first;
    const double dy = y - before->second;
    return event.substr(0, at) + " " + motion_words(dx, dy, dx, dy) + event.substr(at);
}

std::optional<std::vector<std::string>> event_log::wait_through(const std::string& until,
                                                                deadline end)
{
    for (;;) {
        for (auto& event : take_new_lines())
            pending_.push_back(std::move(event));
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (pending_[i].rfind(until, 0) != 0)
                continue;
            const auto past = pending_.begin() + static_cast<std::ptrdiff_t>(i + 1);
            std::vector<std::string> taken(pending_.begin(), past);
            pending_.erase(pending_.begin(), past);
            return taken;
        }
        if (steady::now() >= end)
            return std::nullopt;
        collect(process_, milliseconds(20));
    }
}

std::vector<std::string> event_log::take_through(const std::string& until, deadline end)
{
    if (auto taken = wait_through(until, end))
        return *taken;
    const char* const names[] = {"libinput", "evtest", "wev"};
    throw failure(std::string(names[static_cast<int>(program_)]) + " never reported " + until +
                  "; it reported " + listed(pending_));
}

std::vector<std::string> event_log::take_to_end(deadline end)
{
    if (!process_.wait_exit(end))
        throw failure("the reader did not end; it reported " + listed(take_new_lines()));
    std::vector<std::string> taken = std::move(pending_);
    pending_.clear();
    for (auto& event : take_new_lines())
        taken.push_back(std::move(event));
    return taken;
}

std::map<int, std::set<int>> evtest_capabilities(const std::string& header)
{
    // "  Event type 2 (EV_REL)", then a line per code: "    Event code 0 (REL_X)".
    std::map<int, std::set<int>> capabilities;
    std::istringstream lines(header);
    int type = -1;
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        if (std::sscanf(line.c_str(), " Event type %d", &number) == 1) {
            type = number;
            capabilities[type];
        } else if (type >= 0 && std::sscanf(line.c_str(), " Event code %d", &number) == 1) {
            capabilities[type].insert(number);
        } else if (line.rfind("Properties:", 0) == 0) {
            break;
        }
    }
    return capabilities;
}

std::string motion_words(double dx, double dy, double shown_x, double shown_y)
{
    std::string direction;
    if (dx != 0)
        direction += dx > 0 ? "x+" : "x-";
    if (dy != 0)
        direction += dy > 0 ? "y+" : "y-";
    char deltas[64];
    std::snprintf(deltas, sizeof deltas, "(%+.2f/%+.2f)", shown_x, shown_y);
    return (direction.empty() ? "still" : direction) + " " + deltas;
}

std::string listed(const std::vector<std::string>& events)
{
    if (events.empty())
        return "nothing";
    // A run of one event, as a held arrow makes, is written once with its count.
    std::string out = "[";
    for (std::size_t i = 0; i < events.size();) {
        std::size_t run = 1;
        while (i + run < events.size() && events[i + run] == events[i])
            ++run;
        out += (i ? ", " : "") + events[i] + (run > 1 ? " ×" + std::to_string(run) : "");
        i += run;
    }
    return out + "]";
}

} // namespace vm
