#include "udev_probe.hpp"

#include <sstream>

#include "boot/boot_probe.hpp"
#include "harness/child_process.hpp"

namespace vm {
namespace {

// Where the udev package puts it, whether or not /bin is /usr/bin.
const std::string udevadm = "/bin/udevadm";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first settle waits for every device of the VM, with the modules that
// udev loads for them: longer than run_checked() waits on a busy host.
void settle_all()
{
    constexpr auto limit = std::chrono::seconds(120);
    child_process settle(udevadm, {"settle", "--timeout=110"}, capture::file);
    if (!settle.wait_exit(after(limit)) || settle.exit_status() != 0)
        throw failure("udevadm settle: " + settle.how_it_ended() + ", " + quoted(settle.out()));
}

} // namespace

std::string start_udev()
{
    const auto started = steady::now();
    // Forks into the background, keeping none of our streams.
    run_checked({"/lib/systemd/systemd-udevd", "--daemon"});
    run_checked({udevadm, "trigger", "--type=subsystems", "--action=add"});
    run_checked({udevadm, "trigger", "--type=devices", "--action=add"});
    settle_all();
    return seconds_since(started);
}

std::map<std::string, std::string> udev_properties(const std::string& node)
{
    run_checked({udevadm, "settle"});
    std::map<std::string, std::string> properties;
    std::istringstream lines(run_checked({udevadm, "info", "--query=property", "--name=" + node}));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

std::vector<std::string> input_classes(const std::map<std::string, std::string>& properties)
{
    std::vector<std::string> classes;
    for (const auto& [name, value] : properties)
        if (name.rfind("ID_INPUT_", 0) == 0 && value == "1")
            classes.push_back(name);
    return classes;
}

std::map<std::string, std::string> libinput_listing(const std::string& node)
{
    std::istringstream lines(run_checked({"/usr/bin/libinput", "list-devices"}));
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(lines, line);) {
        if (trimmed(line).empty()) {
            // A paragraph ends: it was the node's, or the next one begins.
            if (fields["Kernel"] == node)
                return fields;
            fields.clear();
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = trimmed(line.substr(colon + 1));
    }
    if (fields["Kernel"] == node)
        return fields;
    throw failure("libinput list-devices lists no " + node);
}

std::string in_words(const std::vector<std::string>& words)
{
    if (words.empty())
        return "none";
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return out;
}

} // namespace vm
