# shellcheck shell=sh
# Shared by the scripts under tools/vm, tools/vm-arm and tools/demo; sourced,
# not run. Finds what a VM boot needs on the host and says plainly what is
# missing.

# Exit status that CTest shows as "skipped" (SKIP_RETURN_CODE).
vm_skip_status=77

# Prints the newest kernel version under /boot that ships uinput as a module
# (the VM loads evdev and uinput itself, so both must be modules of it).
vm_kernel_version() {
    best=""
    for image in /boot/vmlinuz-*; do
        [ -e "$image" ] || continue
        version=${image#/boot/vmlinuz-}
        [ -e "/lib/modules/$version/kernel/drivers/input/misc/uinput.ko" ] || continue
        if [ -z "$best" ] || [ "$(printf '%s\n%s\n' "$best" "$version" | sort -V | tail -n 1)" = "$version" ]; then
            best=$version
        fi
    done
    [ -n "$best" ] && printf '%s\n' "$best"
}

# Prints the host's static busybox, if there is one.
vm_static_busybox() {
    for candidate in /bin/busybox /usr/bin/busybox; do
        if [ -x "$candidate" ] && ! ldd "$candidate" >/dev/null 2>&1; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    return 1
}

# Exits with the skip status unless qemu, a usable kernel and a static
# busybox are present. Sets vm_kernel and vm_busybox.
vm_require_tools() {
    missing=""
    command -v qemu-system-x86_64 >/dev/null 2>&1 || missing="$missing qemu-system-x86_64 (apt qemu-system-x86)"
    vm_kernel=$(vm_kernel_version) || vm_kernel=""
    if [ -z "$vm_kernel" ] || [ ! -r "/boot/vmlinuz-$vm_kernel" ]; then
        missing="$missing a-readable-/boot/vmlinuz-with-uinput.ko (apt linux-image-amd64)"
    fi
    vm_busybox=$(vm_static_busybox) || vm_busybox=""
    [ -n "$vm_busybox" ] || missing="$missing static-busybox (apt busybox-static)"
    if [ -n "$missing" ]; then
        echo "skipped: the VM needs:$missing" >&2
        exit "$vm_skip_status"
    fi
}

# The same for the 32-bit ARM VM, whose kernel and busybox are Debian's
# armhf packages that tools/vm-arm/fetch unpacks; the host's static busybox
# packs the initramfs, and modprobe reads the unpacked kernel's module index.
# Sets vm_busybox.
vm_require_arm_tools() {
    missing=""
    command -v qemu-system-arm >/dev/null 2>&1 || missing="$missing qemu-system-arm (apt qemu-system-arm)"
    command -v modprobe >/dev/null 2>&1 || missing="$missing modprobe (apt kmod)"
    vm_busybox=$(vm_static_busybox) || vm_busybox=""
    [ -n "$vm_busybox" ] || missing="$missing static-busybox (apt busybox-static)"
    if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx armhf; then
        missing="$missing armhf-packages-in-apt (as root: dpkg --add-architecture armhf && apt-get update)"
    fi
    if [ -n "$missing" ]; then
        echo "skipped: the ARM VM needs:$missing" >&2
        exit "$vm_skip_status"
    fi
}
