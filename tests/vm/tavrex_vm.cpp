// The one program of the test VM, run there as root and linked statically
// so that it needs nothing beside busybox. Its first word names the
// subcommand:
//
//   tavrex_vm suite [--from GROUP] [--to GROUP] [--only NAME]... [--evemu-describe PATH]
//                   [--expect-machine PREFIX] [--expect-clock-source NAME] DAEMON...
//   tavrex_vm demo DAEMON [OPTION]...
//   tavrex_vm demo-options [OPTION]...
//   tavrex_vm latency [--keys N] [--gap-ms N] DAEMON PEER_COMMAND
//   tavrex_vm boot-systemd [PART]
//   tavrex_vm boot-busybox
//   tavrex_vm boot-openrc
//   tavrex_vm client [--only NAME]... DAEMON
//
// suite: a source keyboard made through uinput stands in for the device's
// keyboard, the daemon runs against it as on the device, and every case
// reads the daemon's virtual device back through evdev; once per daemon.
// --from and --to run the groups of cases from one to another, in their
// order (named in cases/suite.cpp), the machine's check first: so that a
// long suite can be split over several VMs, each run to the end once.
// --only runs the cases whose name holds NAME (repeatable). Exits 0 only
// when every case passed and at least one ran. --expect-machine and
// --expect-clock-source add a case that the kernel is that machine and
// runs on that clock source.
// boot-systemd, boot-busybox, boot-openrc: the boot cases, started by the
// init under test (a unit of the test's boot target; an rcS script before
// the daemon's; a service before the daemon's), against the daemon that the
// init started from the staged install; they print the job-status line
// themselves.
// boot-systemd PART runs one part of systemd's cases (1 to 6), each
// beginning with the plain unit's start, so that they can boot side by side.
// client: the real-client level, the daemon under a desktop's programs
// (client/client_level.hpp).
// demo: the session of tools/demo, against DAEMON started with OPTIONs,
// which are the daemon's own (its usage error and status 2 for a faulty
// line, as the daemon gives them). demo-options: the same reading of them
// and nothing else, so that tools/demo can refuse a faulty line before it
// boots the VM; the one subcommand run on the host, where it opens nothing.
// It prints "run", "help" or "version", what the line asks for
// (demo_line.hpp).
// latency: see subcommands.hpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boot/boot_cases.hpp"
#include "cases/suite.hpp"
#include "client/client_level.hpp"
#include "demo_line.hpp"
#include "harness/vm_setup.hpp"
#include "subcommands.hpp"

namespace {

constexpr const char* usage_text =
    "usage: tavrex_vm suite [--from GROUP] [--to GROUP] [--only NAME]... [--evemu-describe PATH] "
    "[--expect-machine PREFIX] "
    "[--expect-clock-source NAME] DAEMON...\n"
    "       tavrex_vm demo DAEMON [OPTION]...\n"
    "       tavrex_vm demo-options [OPTION]...\n"
    "       tavrex_vm latency [--keys N] [--gap-ms N] DAEMON PEER_COMMAND\n"
    "       tavrex_vm boot-systemd [PART] | boot-busybox | boot-openrc\n"
    "       tavrex_vm client [--only NAME]... DAEMON\n";

int usage()
{
    std::fputs(usage_text, stderr);
    return 2;
}

// The options of a subcommand: "--name value" pairs before the operands.
struct arguments {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
};

bool parse(int argc, char** argv, arguments& out)
{
    int arg = 2;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        if (arg + 1 >= argc)
            return false;
        out.options.emplace_back(argv[arg], argv[arg + 1]);
    }
    out.operands.assign(argv + arg, argv + argc);
    return true;
}

// Sets up the VM for a subcommand and runs it; a failure stops the
// subcommand with its message.
template <class body>
int run_subcommand(const char* name, body&& run)
{
    try {
        vm::vm_setup setup;
        return run(setup.keyboard());
    } catch (const std::exception& fault) {
        std::printf("FAIL %s: %s\n", name, fault.what());
        return 1;
    }
}

int suite_subcommand(const arguments& args)
{
    vm::suite_options options;
    for (const auto& [name, value] : args.options) {
        if (name == "--only")
            options.only.push_back(value);
        else if (name == "--from" && vm::known_group(value))
            options.from = value;
        else if (name == "--to" && vm::known_group(value))
            options.to = value;
        else if (name == "--evemu-describe")
            options.evemu_describe = value;
        else if (name == "--expect-machine")
            options.expect_machine = value;
        else if (name == "--expect-clock-source")
            options.expect_clock_source = value;
        else
            return usage();
    }
    if (args.operands.empty())
        return usage();
    return run_subcommand("suite set-up", [&](vm::source_keyboard& keyboard) {
        return vm::run_suite(options, args.operands, keyboard) ? 0 : 1;
    });
}

// argv[0] is the daemon, the rest its options.
int demo_subcommand(int argc, char** argv)
{
    command_line line{};
    if (const int status = vm::read_demo_line(argc, argv, line); status != 0)
        return status;
    if (line.action != start_action::run)
        return usage();
    const bool keyboard_given = std::strcmp(line.keyboard_path, default_keyboard_path) != 0;
    return run_subcommand("demo", [&](vm::source_keyboard& keyboard) {
        vm::demo_session(keyboard, argv[0], {argv + 1, argv + argc}, keyboard_given);
        return 0;
    });
}

// argv[0] is the subcommand's name, the rest the daemon's options.
int demo_options_subcommand(int argc, char** argv)
{
    command_line line{};
    if (const int status = vm::read_demo_line(argc, argv, line); status != 0)
        return status;
    std::puts(line.action == start_action::help      ? "help"
              : line.action == start_action::version ? "version"
                                                     : "run");
    return 0;
}

int latency_subcommand(const arguments& args)
{
    latency::pacing pace;
    for (const auto& [name, value] : args.options) {
        const int number = std::atoi(value.c_str());
        if (number <= 0)
            return usage();
        if (name == "--keys")
            pace.keys = number;
        else if (name == "--gap-ms")
            pace.gap = vm::milliseconds(number);
        else
            return usage();
    }
    if (args.operands.size() != 2)
        return usage();
    return run_subcommand("latency", [&](vm::source_keyboard& keyboard) {
        vm::latency_bench(keyboard, pace, args.operands[0], args.operands[1]);
        return 0;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Its own options, one of them a flag (client/client_level.hpp).
    if (argc >= 2 && std::strcmp(argv[1], "client") == 0)
        return vm::client_level({argv + 2, argv + argc});
    // The daemon's options, read by the daemon's own parser.
    if (argc >= 3 && std::strcmp(argv[1], "demo") == 0)
        return demo_subcommand(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "demo-options") == 0)
        return demo_options_subcommand(argc - 1, argv + 1);
    arguments args;
    if (argc < 2 || !parse(argc, argv, args))
        return usage();
    const std::string subcommand = argv[1];
    if (subcommand == "suite")
        return suite_subcommand(args);
    if (subcommand == "latency")
        return latency_subcommand(args);
    // The boot cases set nothing up: they see the system as the init left it.
    if (subcommand == "boot-systemd" && args.options.empty() && args.operands.size() == 1) {
        const int part = std::atoi(args.operands[0].c_str());
        if (part >= 1 && part <= vm::systemd_parts)
            return vm::boot_cases(vm::init_system::systemd, part);
    }
    if (args.options.empty() && args.operands.empty()) {
        if (subcommand == "boot-systemd")
            return vm::boot_cases(vm::init_system::systemd, 0);
        if (subcommand == "boot-busybox")
            return vm::boot_cases(vm::init_system::busybox, 0);
        if (subcommand == "boot-openrc")
            return vm::boot_cases(vm::init_system::openrc, 0);
    }
    return usage();
}
