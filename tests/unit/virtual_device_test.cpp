#include "support/bindings.hpp"
#include "support/device_fixture.hpp"
#include "support/printers.hpp"
#include "support/stderr_capture.hpp"
#include "translate/device_keys.hpp"
#include "vdev/virtual_device.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::PrintTo;

// What `body` writes to standard error.
template <typename F>
std::string stderr_of(F body)
{
    stderr_capture capture;
    body();
    return capture.text();
}

using emit_event_test = device_fixture;

TEST_F(emit_event_test, writes_one_whole_record_per_call_with_zero_time)
{
    const record cases[] = {
        key(KEY_A, 1),           key(BTN_MIDDLE, 0),
        key(KEY_OPTION, 1), // outside the device's keys: still written
        rel(REL_Y, 0),      // a zero motion is written too
        rel(REL_X, -2147483647), syn(),
    };
    const std::string errors = stderr_of([&] {
        for (const record& r : cases)
            EXPECT_EQ(emit_event(emulator_state.uinput_fd, r.type, r.code, r.value), 0);
    });
    EXPECT_EQ(errors, "");
    // drain() checks the size of each record and its time fields.
    EXPECT_EQ(sent(), std::vector<record>(std::begin(cases), std::end(cases)));
}

TEST_F(emit_event_test, record_has_the_platform_layout)
{
    // 16 bytes on the 32-bit target: two 32-bit time fields, type, code,
    // value; the time fields take what is left before the last 8 bytes.
    static_assert(sizeof(void*) != 4 || sizeof(input_event) == 16);
    constexpr size_t type_at = offsetof(input_event, type);
    static_assert(type_at == sizeof(input_event) - 8);
    ASSERT_EQ(emit_event(emulator_state.uinput_fd, EV_KEY, 0x1234, -2), 0);
    unsigned char raw[sizeof(input_event)];
    ASSERT_EQ(recv(device_end, raw, sizeof raw, 0), static_cast<ssize_t>(sizeof raw));
    for (size_t i = 0; i < type_at; ++i)
        EXPECT_EQ(raw[i], 0) << "time byte " << i;
    uint16_t type, code;
    int32_t value;
    memcpy(&type, raw + type_at, 2);
    memcpy(&code, raw + type_at + 2, 2);
    memcpy(&value, raw + type_at + 4, 4);
    EXPECT_EQ(type, EV_KEY);
    EXPECT_EQ(code, 0x1234);
    EXPECT_EQ(value, -2);
}

TEST(emit_event_failure, peer_closed_reports_without_line_end_and_returns_minus_one)
{
    signal(SIGPIPE, SIG_IGN);
    packet_pair pair;
    ASSERT_TRUE(open_packet_pair(pair));
    close(pair.test_end);
    pair.test_end = -1;
    int results[2];
    const std::string errors = stderr_of([&] {
        results[0] = emit_event(pair.daemon_end, EV_KEY, KEY_A, 1);
        results[1] = emit_event(pair.daemon_end, EV_SYN, SYN_REPORT, 0);
    });
    close_packet_pair(pair);
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(results[1], -1);
    // The caller goes on after a failure, so consecutive messages run together.
    EXPECT_EQ(errors, "Error sending Event"
                      "Error sending Event");
}

TEST(emit_event_failure, full_non_blocking_pipe_loses_the_record)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
    const std::vector<char> filler(static_cast<size_t>(fcntl(pipe_fds[1], F_GETPIPE_SZ)), 'x');
    ASSERT_EQ(write(pipe_fds[1], filler.data(), filler.size()),
              static_cast<ssize_t>(filler.size()));
    int result = 0;
    const std::string errors =
        stderr_of([&] { result = emit_event(pipe_fds[1], EV_KEY, KEY_A, 1); });
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errors, "Error sending Event");
}

// Device creation against nodes that are not uinput: the path is all that
// differs from the real run. Creation ends the process on failure, so each
// runs in a child; its standard output goes to a file.
enum class node_kind {
    missing,
    fifo,     // opens, takes no request; the test holds the reading end
    dev_null, // opened with standard input closed, so as handle 0
};

struct create_case {
    const char* name;
    node_kind node;
    const char* out;         // standard output, exactly
    const char* error_regex; // standard error
};

const create_case create_table[] = {
    {"missing node prints on standard output", node_kind::missing, "Could not open uinput.\n",
     "^$"},
    // Every capability request fails, creation goes on to the description
    // write, and only the refused UI_DEV_CREATE ends the process.
    {"refused create reports after writing the description", node_kind::fifo, "",
     "^Error creating Device\n$"},
    // Handle 0 is a valid handle: creation goes on to the request.
    {"handle zero is a valid handle", node_kind::dev_null, "", "^Error creating Device\n$"},
};

class create_device : public ::testing::TestWithParam<create_case> {
protected:
    std::string dir;
    int reader = -1;

    void SetUp() override
    {
        char name[] = "/tmp/tavrex-vdev-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        if (reader >= 0)
            close(reader);
        std::system(("rm -rf " + dir).c_str());
    }
    std::string file_text(const std::string& path)
    {
        std::string text;
        const int fd = open(path.c_str(), O_RDONLY);
        char buffer[256];
        ssize_t got;
        while (fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        if (fd >= 0)
            close(fd);
        return text;
    }
    std::string node_path(node_kind node)
    {
        switch (node) {
        case node_kind::missing: return dir + "/no-such-node";
        case node_kind::fifo: {
            const std::string fifo = dir + "/uinput";
            EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            EXPECT_GE(reader, 0);
            return fifo;
        }
        case node_kind::dev_null: return "/dev/null";
        }
        return "";
    }
};

TEST_P(create_device, reports_and_exits_1)
{
    const create_case& c = GetParam();
    const std::string path = node_path(c.node);
    const std::string out = dir + "/stdout";
    EXPECT_EXIT(
        {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            close(fd);
            if (c.node == node_kind::dev_null)
                close(STDIN_FILENO);
            uint32_t no_leds = 0;
            create_virtual_device_at(path.c_str(), key_set{}, false, no_leds);
        },
        ::testing::ExitedWithCode(1), c.error_regex);
    EXPECT_EQ(file_text(out), c.out);
    if (reader < 0)
        return; // only the fifo keeps what was written

    uinput_user_dev description;
    static_assert(sizeof description == 1116);
    ASSERT_EQ(read(reader, &description, sizeof description),
              static_cast<ssize_t>(sizeof description));
    char extra;
    EXPECT_EQ(read(reader, &extra, 1), 0) << "only the description is written";

    const char name[] = "Tavrex Mouse Emulator";
    EXPECT_EQ(memcmp(description.name, name, 21), 0);
    for (size_t i = 21; i < sizeof description.name; ++i)
        EXPECT_EQ(description.name[i], 0) << "name byte " << i;
    EXPECT_EQ(description.id.bustype, BUS_USB);
    EXPECT_EQ(description.id.vendor, 0);
    EXPECT_EQ(description.id.product, 0);
    EXPECT_EQ(description.id.version, 4);
    // Force-feedback count and every absolute-axis parameter stay zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&description);
    for (size_t i = offsetof(uinput_user_dev, ff_effects_max); i < sizeof description; ++i)
        EXPECT_EQ(bytes[i], 0) << "description byte " << i;
}

INSTANTIATE_TEST_SUITE_P(nodes, create_device, ::testing::ValuesIn(create_table),
                         case_name<create_case>);

// The keys and axes the device declares. Every row declares codes 0 to 255
// and the three buttons; `above` is what it declares besides, by name.
struct capability_case {
    const char* name;
    int32_t toggle;
    std::vector<uint16_t> keyboard; // the source keyboard's codes
    std::vector<key_binding> bindings;
    std::vector<std::string> above; // declared codes above 255, ascending
    bool wheel;
    int32_t hold = 0; // the hold key, 0 for none
};

const std::vector<uint16_t> plain_keyboard = {KEY_ESC,    KEY_A,  KEY_SPACE, KEY_STOPCD, KEY_END,
                                              KEY_PLAYCD, KEY_UP, 255,       KEY_OPTION};

const capability_case capability_table[] = {
    {"the built-in table on a keyboard of codes up to 255 and the toggle",
     KEY_OPTION,
     plain_keyboard,
     {},
     {},
     false},
    {"a handle with no key bits", KEY_OPTION, {}, {}, {}, false},
    // BTN_MISC up to KEY_OK and the trigger-happy buttons would make the
    // device a joystick, a tablet or a gamepad to its clients.
    {"the keyboard's codes above 255, less the toggle and the button ranges",
     KEY_OPTION,
     {KEY_A, BTN_MISC, BTN_SIDE, BTN_JOYSTICK, BTN_SOUTH, BTN_TOOL_PEN, KEY_OK - 1, KEY_OK,
      KEY_OPTION, KEY_FN, BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40, BTN_TRIGGER_HAPPY40 + 1, KEY_MAX},
     {},
     {"KEY_OK", "KEY_FN", "0x2e8", "0x2ff"},
     false},
    {"a toggle elsewhere: KEY_OPTION is an ordinary key",
     KEY_COMPOSE,
     {KEY_COMPOSE, KEY_OPTION},
     {},
     {"KEY_OPTION"},
     false},
    {"a toggle above 255 elsewhere is left out",
     KEY_FN,
     {KEY_FN, KEY_OPTION},
     {},
     {"KEY_OPTION"},
     false},
    {"key targets whatever their range",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_B, BTN_SIDE}, {KEY_F, KEY_FN}},
     {"BTN_SIDE", "KEY_FN"},
     false},
    // Declared, the toggle would reach readers each time it switches.
    {"a key target that is the toggle is left out",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_G, KEY_OPTION}},
     {},
     false},
    {"a key target that is a toggle elsewhere is left out",
     KEY_COMPOSE,
     plain_keyboard,
     {{KEY_G, KEY_COMPOSE}, {KEY_H, KEY_OPTION}},
     {"KEY_OPTION"},
     false},
    {"the buttons, F-keys and a key bound to itself add nothing",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_SPACE, BTN_LEFT}, {KEY_Q, KEY_F2}, {KEY_FN, KEY_FN}, {KEY_STOPCD, KEY_STOPCD}},
     {},
     false},
    // The device is a mouse of three buttons whatever the bindings: the
    // keys that send them by default, bound to themselves, take none away.
    {"Stop, End and Play bound to themselves: the three buttons stay",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_STOPCD, KEY_STOPCD}, {KEY_END, KEY_END}, {KEY_PLAYCD, KEY_PLAYCD}},
     {},
     false},
    {"a hold key above 255 is left out, as the toggle",
     KEY_OPTION,
     {KEY_FN, KEY_OK, KEY_OPTION},
     {},
     {"KEY_OK"},
     false,
     KEY_FN},
    {"a direction declares no wheel", KEY_OPTION, plain_keyboard, {{KEY_K, binding_up}}, {}, false},
    {"a diagonal, drag, double-click and slow declare nothing more",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_K, binding_up_left},
      {KEY_J, binding_drag},
      {KEY_L, binding_double_click},
      {KEY_H, binding_slow}},
     {},
     false},
    {"one key bound to scroll declares the wheels",
     KEY_OPTION,
     plain_keyboard,
     {{KEY_W, binding_scroll_right}},
     {},
     true},
};

// "KEY_FN", or the hexadecimal code when the test vocabulary has no name.
std::string code_name(unsigned code)
{
    std::string name = key_name(static_cast<int>(code));
    if (name != std::to_string(code))
        return name;
    char hex[8];
    snprintf(hex, sizeof hex, "%#x", code);
    return hex;
}

class capabilities : public ::testing::TestWithParam<capability_case> {
protected:
    void SetUp() override { reset_records(); }
    void TearDown() override { reset_records(); }
};

TEST_P(capabilities, declares_the_keys_and_axes)
{
    const capability_case& c = GetParam();
    emulator_settings.toggle_key = c.toggle;
    emulator_settings.hold_key = c.hold;
    bind_keys(c.bindings);
    key_set keyboard{};
    for (const uint16_t code : c.keyboard)
        key_set_add(keyboard, code);

    key_set declared;
    memset(&declared, 0xff, sizeof declared); // filled wholly, not added to
    device_keys(keyboard, declared);
    for (unsigned code = 0; code <= 255; ++code)
        EXPECT_TRUE(key_set_has(declared, code)) << code_name(code);
    std::vector<std::string> above;
    for (unsigned code = 256; code <= KEY_MAX; ++code) {
        const bool button = code == BTN_LEFT || code == BTN_RIGHT || code == BTN_MIDDLE;
        EXPECT_TRUE(!button || key_set_has(declared, code)) << code_name(code);
        if (!button && key_set_has(declared, code))
            above.push_back(code_name(code));
    }
    EXPECT_EQ(above, c.above);
    EXPECT_EQ(wheel_bound(), c.wheel);
}

INSTANTIATE_TEST_SUITE_P(devices, capabilities, ::testing::ValuesIn(capability_table),
                         case_name<capability_case>);

} // namespace
