/*
 * Finds input devices through sysfs and procfs and makes character nodes for them. Lookups lead
 * from a device's name to its event name, then to its major and minor numbers, from which
 * open_event_device makes a node in a private directory and opens it. Nothing is cached, so each
 * lookup shows what the kernel lists at that moment. Making nodes and mounting need the privileges
 * for it.
 */
#include "harness/input_nodes.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vm {
namespace {

const std::filesystem::path input_class = "/sys/class/input";
const std::string private_dir = "/dev/tavrex-test";

// A file that cannot be opened or read gives an empty string, so a device that vanishes mid-lookup
// looks like one without the attribute.
std::string first_line(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<input_node> event_nodes()
{
    std::vector<input_node> nodes;
    std::error_code error;
    // With an error_code a missing directory gives an empty range instead of an exception, and so
    // an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(input_class, error)) {
        const std::string event = entry.path().filename().string();
        // rfind from position 0 is a prefix test; the class directory also holds entries such as
        // input5, which are no evdev nodes.
        if (event.rfind("event", 0) != 0)
            continue;
        // The node's "dev" attribute comes last while the kernel adds the
        // device, and a device that is going away can vanish mid-read: only
        // a device with both is one that can be opened.
        const std::string name = first_line(entry.path() / "device" / "name");
        if (!name.empty() && !first_line(entry.path() / "dev").empty())
            nodes.push_back({event, name});
    }
    return nodes;
}

std::string device_name(const std::string& event)
{
    return first_line(input_class / event / "device" / "name");
}

// When several devices match, the first in directory order wins, and that order is unspecified.
std::string find_event_device(const std::string& name, const std::string& except)
{
    for (const auto& node : event_nodes())
        if (node.name == name && node.event != except)
            return node.event;
    return "";
}

std::string wait_for_event_device(const std::string& name, deadline end)
{
    std::string event;
    // The predicate keeps what it found, so the name returned is the one from the check that
    // succeeded, without a second lookup that might miss it.
    if (!wait_until(end, [&] { return !(event = find_event_device(name)).empty(); }))
        throw failure("no input device named \"" + name + "\" appeared");
    return event;
}

bool wait_until_gone(const std::string& name, deadline end)
{
    return wait_until(end, [&] { return find_event_device(name).empty(); });
}

bool wait_until_event_gone(const std::string& event, deadline end)
{
    return wait_until(end, [&] { return !std::filesystem::exists(input_class / event); });
}

int listed_devices(const std::string& name)
{
    std::ifstream in("/proc/bus/input/devices");
    const std::string wanted = "N: Name=\"" + name + "\"";
    int count = 0;
    // The whole line must match, quotes included, so a name that is only the start of a longer one
    // is not counted.
    for (std::string line; std::getline(in, line);)
        if (line == wanted)
            ++count;
    return count;
}

dev_t event_device_numbers(const std::string& event)
{
    const std::string numbers = first_line(input_class / event / "dev");
    unsigned major_number = 0;
    unsigned minor_number = 0;
    // "13:69" gives major 13 and minor 69. The empty line of a vanished device fills neither
    // field, so it throws instead of passing on 0:0.
    if (std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number) != 2)
        throw failure("no device numbers for " + event);
    return makedev(major_number, minor_number);
}

void make_char_node(const std::string& path, dev_t numbers)
{
    const std::filesystem::path where(path);
    std::filesystem::create_directories(where.parent_path());
    // mknod fails on a path that exists, so an old node has to go first; finding nothing to remove
    // is fine.
    unlink(path.c_str());
    if (mknod(path.c_str(), S_IFCHR | 0600, numbers) != 0)
        throw failure("mknod " + path + ": " + std::strerror(errno));
}

dev_t uinput_numbers()
{
    return makedev(10, 223);
}

void make_uinput_node(const std::string& path)
{
    make_char_node(path, uinput_numbers());
}

void take_over_input_dir()
{
    std::filesystem::create_directories("/dev/input");
    // MS_NODEV is not among the flags, because with it no device node on this mount could be
    // opened.
    if (mount("tmpfs", "/dev/input", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") != 0)
        throw failure(std::string("mounting a tmpfs on /dev/input: ") + std::strerror(errno));
}

std::string private_node_path(const std::string& event)
{
    return private_dir + "/" + event;
}

int open_event_device(const std::string& event, int flags)
{
    const std::string path = private_node_path(event);
    // The node is made anew on each call, so one left by an earlier device of the same event name
    // is never opened. The caller owns the descriptor returned.
    make_char_node(path, event_device_numbers(event));
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw failure("open " + path + ": " + std::strerror(errno));
    return fd;
}

} // namespace vm
