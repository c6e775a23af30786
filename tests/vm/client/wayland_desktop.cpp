#include "wayland_desktop.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "boot/boot_probe.hpp"
#include "harness/daemon_fixture.hpp"

namespace vm {
namespace {

namespace fs = std::filesystem;

const std::string seatd = "/usr/sbin/seatd";
const std::string seatd_socket = "/run/seatd.sock";
const std::string setpriv = "/usr/bin/setpriv";
const std::string env = "/usr/bin/env";
const std::string sway = "/usr/bin/sway";
const std::string swaymsg = "/usr/bin/swaymsg";
const std::string wev = "/usr/bin/wev";
const std::string stdbuf = "/usr/bin/stdbuf";
constexpr uid_t nobody = 65534;
const std::string runtime_dir = "/run/user/65534";
// sway's start in the emulated VM took 5 s; a busy host makes it longer.
constexpr auto desktop_limit = std::chrono::seconds(90);

// The program as the user nobody, with only the environment given.
std::vector<std::string> as_nobody(const std::vector<std::string>& environment,
                                   const std::vector<std::string>& program)
{
    std::vector<std::string> args = {"--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     env,
                                     "-i",
                                     "PATH=/usr/bin:/bin",
                                     "HOME=" + runtime_dir,
                                     "XDG_RUNTIME_DIR=" + runtime_dir};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), program.begin(), program.end());
    return args;
}

// A runtime directory as a login makes one: the user's own, mode 0700, and
// empty, so that no socket of an earlier sway is left in it.
void fresh_runtime_dir()
{
    fs::remove_all(runtime_dir);
    fs::create_directories(runtime_dir);
    if (chown(runtime_dir.c_str(), nobody, nobody) != 0 || chmod(runtime_dir.c_str(), 0700) != 0)
        throw failure("cannot give " + runtime_dir + " to the user nobody");
}

// The first name in the runtime directory that begins with `prefix` and is
// not a lock file.
std::string socket_named(const std::string& prefix)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime_dir, error)) {
        const std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    }
    return "";
}

std::string tail_of(const std::string& text)
{
    return quoted(text.size() > 1500 ? text.substr(text.size() - 1500) : text);
}

} // namespace

wayland_desktop::wayland_desktop(const std::string& config)
    : seatd_(seatd, {"-u", "nobody", "-g", "nogroup"}, capture::file)
{
    const auto started_at = steady::now();
    if (!wait_until(after(start_limit), [&] { return fs::exists(seatd_socket); }))
        throw failure("seatd made no " + seatd_socket + ": " + quoted(seatd_.out()));

    fresh_runtime_dir();
    // The headless output and the libinput backend (wlroots' names), drawn
    // in software: the VM has no graphics card.
    sway_.emplace(setpriv,
                  as_nobody({"WLR_BACKENDS=headless,libinput", "WLR_RENDERER=pixman",
                             "WLR_HEADLESS_OUTPUTS=1", "LIBSEAT_BACKEND=seatd"},
                            {sway, "--config", config}),
                  capture::file);
    wait_until(after(desktop_limit), [&] {
        ipc_socket_ = socket_named("sway-ipc.");
        display_ = socket_named("wayland-");
        return (!ipc_socket_.empty() && !display_.empty()) ||
               (sway_->wait_exit(steady::now()), !sway_->running());
    });
    if (ipc_socket_.empty() || display_.empty())
        throw failure("sway made no sockets in " + runtime_dir + " (" + sway_->how_it_ended() +
                      "): " + tail_of(sway_->out()));
    ipc_socket_ = runtime_dir + "/" + ipc_socket_;
    start_time_ = seconds_since(started_at);
}

child_process& wayland_desktop::start_client()
{
    const auto started_at = steady::now();
    // wev buffers its output in blocks when it goes to a pipe.
    wev_.emplace(setpriv, as_nobody({"WAYLAND_DISPLAY=" + display_}, {stdbuf, "-oL", wev}));
    // Tiled alone, with no border, its window is the whole output.
    if (!wev_->wait_for_output("xdg_toplevel] configure: width: 640; height: 480",
                               after(desktop_limit)))
        throw failure("wev's window never had the whole output (sway " + sway_->state() +
                      "): wev " + tail_of(wev_->out() + wev_->err()) + "; sway " +
                      tail_of(sway_->out()));
    start_time_ += ", wev " + seconds_since(started_at);
    return *wev_;
}

std::string wayland_desktop::message(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {env, "SWAYSOCK=" + ipc_socket_, swaymsg};
    argv.insert(argv.end(), words.begin(), words.end());
    // swaymsg gives up on an answer after 3 s, and sway drawing in software
    // on a busy host can take longer: ask again.
    const deadline end = after(reply_limit);
    command_result result = run_command(argv);
    while (result.status != 0 &&
           result.output.find("Unable to receive IPC response") != std::string::npos &&
           steady::now() < end)
        result = run_command(argv);
    if (result.status != 0)
        throw failure("swaymsg " + joined(words) + " exited " + std::to_string(result.status) +
                      ": " + result.output);
    return result.output;
}

void wayland_desktop::warp(int x, int y)
{
    message({"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
}

std::string sway_pointer(wayland_desktop& desktop, const std::string& identifier)
{
    // One object per device and kind, each opening with its identifier.
    const std::string inputs = desktop.message({"-t", "get_inputs", "-r"});
    const std::string key = "\"identifier\": \"";
    for (auto at = inputs.find(key + identifier + "\""); at != std::string::npos;
         at = inputs.find(key + identifier + "\"", at + 1)) {
        const auto end = inputs.find(key, at + 1);
        const std::string object = inputs.substr(at, end == std::string::npos ? end : end - at);
        if (json_field(object, "type") == "pointer")
            return object;
    }
    return "";
}

std::string json_field(const std::string& object, const std::string& name)
{
    const std::string key = "\"" + name + "\": \"";
    const auto at = object.find(key);
    if (at == std::string::npos)
        return "";
    const auto begin = at + key.size();
    return object.substr(begin, object.find('"', begin) - begin);
}

} // namespace vm
