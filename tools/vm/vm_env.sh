# Shared by the scripts under tools/vm and tools/demo; sourced, not run.
# Finds what a VM boot needs on the host and says plainly what is missing.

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

# Exits with the skip status unless qemu, a usable kernel and a static
# busybox are present. Sets vm_kernel and vm_busybox.
vm_require_tools() {
    missing=""
    command -v qemu-system-x86_64 >/dev/null 2>&1 || missing="$missing qemu-system-x86_64 (apt qemu-system-x86)"
    vm_kernel=$(vm_kernel_version) || vm_kernel=""
    if [ -z "$vm_kernel" ] || [ ! -r "/boot/vmlinuz-$vm_kernel" ]; then
        missing="$missing a-readable-/boot/vmlinuz-with-uinput.ko (apt linux-image-amd64)"
    fi
    vm_busybox=""
    for candidate in /bin/busybox /usr/bin/busybox; do
        if [ -x "$candidate" ] && ! ldd "$candidate" >/dev/null 2>&1; then
            vm_busybox=$candidate
            break
        fi
    done
    [ -n "$vm_busybox" ] || missing="$missing static-busybox (apt busybox-static)"
    if [ -n "$missing" ]; then
        echo "skipped: the VM needs:$missing" >&2
        exit "$vm_skip_status"
    fi
}
