# shellcheck shell=sh
# Sourced by run_systemd and run_busybox: packs an initramfs and boots the
# VM on it, streaming the cases' lines while the whole console goes to a log.

# boot_vm_modules <kernel-version> <module-root or ""> <dir> <module>...:
# copies the modules and their dependencies into <dir>/modules, with their
# load order in <dir>/modules/order (modprobe --show-depends on the host).
boot_vm_modules() {
    version=$1
    module_root=$2
    dir=$3
    shift 3
    mkdir -p "$dir/modules"
    : >"$dir/modules/order"
    for module in "$@"; do
        modprobe ${module_root:+-d "$module_root"} --show-depends -S "$version" "$module" |
            while read -r verb path _; do
                [ "$verb" = insmod ] || continue
                name=$(basename "$path")
                if ! grep -qx "$name" "$dir/modules/order"; then
                    cp "$path" "$dir/modules/$name"
                    echo "$name" >>"$dir/modules/order"
                fi
            done
    done
}

# boot_vm_copy_program <src> <root> <dest>: the program and, for a dynamic
# one, the host's shared libraries at the same paths.
boot_vm_copy_program() {
    mkdir -p "$2$(dirname "$3")"
    cp "$1" "$2$3"
    chmod 755 "$2$3"
    ldd "$1" 2>/dev/null |
        awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' |
        while read -r library; do
            if [ ! -e "$2$library" ]; then
                mkdir -p "$2$(dirname "$library")"
                cp -L "$library" "$2$library"
            fi
        done
}

# boot_vm_pack <dir> <out.cpio> <busybox that runs on the host>
boot_vm_pack() {
    (cd "$1" && find . | "$3" cpio -o -H newc 2>/dev/null) >"$2"
}

# boot_vm_run <work> <label> <qemu and its machine arguments>...: boots,
# prints the lines of the cases as they come, and exits with the status in
# the cases' job-status line.
boot_vm_run() {
    work=$1
    label=$2
    shift 2
    started=$(date +%s)
    status=0
    : >"$work/console.log"
    timeout --kill-after=10 "${TAVREX_VM_TIMEOUT:-600}" \
        "$@" -accel tcg -smp 1 -nic none -display none -monitor none -no-reboot \
        -serial "file:$work/console.log" </dev/null >"$work/qemu.log" 2>&1 &
    qemu=$!
    tail -n +1 -f --pid=$qemu "$work/console.log" | tr -d '\r' |
        sed -u -n '/^\(ok  \|FAIL\|skipped\|tavrex-boot\|[0-9]* passed\)/p' &
    wait $qemu || status=$?
    wait
    job_status=$(tr -d '\r' <"$work/console.log" | sed -n 's/^.*tavrex-vm: job status \([0-9][0-9]*\)$/\1/p' | tail -n 1)
    echo "vm boot ($label): $(($(date +%s) - started)) s wall time"
    if [ -z "$job_status" ]; then
        echo "The VM ended without finishing the cases (status $status); console log: $work/console.log" >&2
        tr -d '\r' <"$work/console.log" | tail -n 30 >&2
        exit 1
    fi
    exit "$job_status"
}
