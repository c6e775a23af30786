// What the kernel registered for the daemon: name, identity and the exact
// capability set, read with the evdev ioctls and once more by evemu-describe,
// a reader that shares no code with ours.

#include <linux/input.h>
#include <sys/ioctl.h>

#include <map>
#include <sstream>

#include "cases/suite.hpp"
#include "harness/capabilities.hpp"
#include "harness/daemon_fixture.hpp"
#include "harness/input_nodes.hpp"

namespace vm {
namespace {

// The kernel clears KEY_RESERVED (code 0) from every device it registers,
// so the daemon's request for codes 0 to 255 reads back as 1 to 255.
const code_set want_types{EV_SYN, EV_KEY, EV_REL};
const code_set want_keys = [] {
    code_set keys = code_range(1, 255);
    keys.insert({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
    return keys;
}();
const code_set want_rels{REL_X, REL_Y};

std::string check_with_ioctls(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    const int fd = daemon.reader().fd();

    char name[256] = {};
    ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
    if (daemon_device_name != name)
        throw failure("name \"" + std::string(name) + "\"");

    input_id id{};
    ioctl(fd, EVIOCGID, &id);
    if (id.bustype != BUS_USB || id.vendor != 0 || id.product != 0 || id.version != 4)
        throw failure("identity bus " + std::to_string(id.bustype) + " vendor " +
                      std::to_string(id.vendor) + " product " + std::to_string(id.product) +
                      " version " + std::to_string(id.version));

    expect_codes("event types", read_bits(fd, 0, EV_MAX), want_types);
    expect_codes("key codes", read_bits(fd, EV_KEY, KEY_MAX), want_keys);
    expect_codes("relative axes", read_bits(fd, EV_REL, REL_MAX), want_rels);
    constexpr unsigned undeclared_types[] = {EV_ABS, EV_MSC, EV_LED, EV_SND, EV_SW};
    for (unsigned type : undeclared_types)
        expect_codes("codes of an undeclared type", read_bits(fd, type, KEY_MAX), {});
    unsigned char properties[INPUT_PROP_CNT / 8] = {};
    ioctl(fd, EVIOCGPROP(sizeof properties), properties);
    expect_codes("properties", from_bytes({std::begin(properties), std::end(properties)}), {});

    daemon.quit();
    return "bus 3 vendor 0 product 0 version 4; keys " + ranges(want_keys) +
           " (code 0 cleared by the kernel), rel X Y";
}

// evemu-describe ends its description with "N:", "I:" and "B:" lines; a B
// line is a type and up to eight bytes of its bit mask, continued by the next
// B line of the same type.
std::string check_with_evemu(suite_context& suite)
{
    daemon_fixture daemon(suite.keyboard, suite.daemon, {});
    child_process describe_tool(suite.evemu_describe, {private_node_path(daemon.event())});
    if (!describe_tool.wait_exit(after(reply_limit)) || describe_tool.exit_status() != 0)
        throw failure("evemu-describe " + describe_tool.how_it_ended() + ": " +
                      describe_tool.err());

    std::string name;
    std::string id;
    std::map<int, std::vector<unsigned char>> masks;
    std::istringstream lines(describe_tool.out());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("N: ", 0) == 0)
            name = line.substr(3);
        if (line.rfind("I: ", 0) == 0)
            id = line.substr(3);
        if (line.rfind("B: ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(3));
        unsigned type = 0;
        fields >> std::hex >> type;
        for (unsigned byte; fields >> std::hex >> byte;)
            masks[static_cast<int>(type)].push_back(static_cast<unsigned char>(byte));
    }
    daemon.quit();

    if (name != daemon_device_name)
        throw failure("evemu-describe names it \"" + name + "\"");
    if (id != "0003 0000 0000 0004")
        throw failure("evemu-describe gives the identity \"" + id + "\"");
    // evemu's own "B: 00" line does not follow the kernel's type mask; the
    // types are the ones whose code masks are not empty.
    code_set types_with_codes;
    for (const auto& [type, mask] : masks)
        if (type != EV_SYN && !from_bytes(mask).empty())
            types_with_codes.insert(type);
    expect_codes("event types with codes (evemu)", types_with_codes, {EV_KEY, EV_REL});
    expect_codes("key codes (evemu)", from_bytes(masks[EV_KEY]), want_keys);
    expect_codes("relative axes (evemu)", from_bytes(masks[EV_REL]), want_rels);
    return "N: " + name + ", I: " + id;
}

} // namespace

void identity_cases(suite_context& suite)
{
    suite.run("identity and capabilities", [&] { return check_with_ioctls(suite); });
    if (!suite.evemu_describe.empty())
        suite.run("identity and capabilities as evemu-describe reads them",
                  [&] { return check_with_evemu(suite); });
}

} // namespace vm
