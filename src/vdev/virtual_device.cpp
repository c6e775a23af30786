#include "vdev/virtual_device.hpp"

#include "base/key_set.hpp"
#include "base/message.hpp"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr char uinput_path[] = "/dev/input/uinput";
constexpr char device_name[] = "Tavrex Mouse Emulator";

// Each request is one ioctl with a plain integer argument. A refused bit
// does not stop creation: the kernel still builds the device from the bits
// it took, and only UI_DEV_CREATE decides whether there is a device.
// The keys go in ascending order, so with the built-in table and a keyboard
// of codes up to 255 the requests are codes 0 to 255, then the buttons.
void request_capabilities(int fd, const key_set& keys, bool wheels, uint32_t leds)
{
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    ioctl(fd, UI_SET_EVBIT, EV_REL);
    ioctl(fd, UI_SET_RELBIT, REL_X);
    ioctl(fd, UI_SET_RELBIT, REL_Y);
    if (wheels) {
        ioctl(fd, UI_SET_RELBIT, REL_WHEEL);
        ioctl(fd, UI_SET_RELBIT, REL_WHEEL_HI_RES);
        ioctl(fd, UI_SET_RELBIT, REL_HWHEEL);
        ioctl(fd, UI_SET_RELBIT, REL_HWHEEL_HI_RES);
    }
    for (unsigned code = 0; code <= KEY_MAX; ++code) {
        if (key_set_has(keys, code))
            ioctl(fd, UI_SET_KEYBIT, code);
    }
    if (leds != 0)
        ioctl(fd, UI_SET_EVBIT, EV_LED);
    for (unsigned code = 0; code <= LED_MAX; ++code) {
        if ((leds & (uint32_t{1} << code)) != 0)
            ioctl(fd, UI_SET_LEDBIT, code);
    }
}

} // namespace

int create_virtual_device(const key_set& keys, bool wheels, uint32_t& leds)
{
    return create_virtual_device_at(uinput_path, keys, wheels, leds);
}

int create_virtual_device_at(const char* path, const key_set& keys, bool wheels, uint32_t& leds)
{
    // The LED records that readers write come back through reads of this
    // handle (uinput_read); a device without LEDs has nothing to give back,
    // and one whose handle cannot be read would keep them.
    int fd = leds != 0 ? open(path, O_RDWR) : -1;
    if (fd < 0) {
        leds = 0;
        fd = open(path, O_WRONLY);
    }
    if (fd < 0) {
        print(STDOUT_FILENO, "Could not open uinput.\n");
        exit(1);
    }

    // The legacy description: everything zero but the name, bus and version.
    uinput_user_dev description{};
    static_assert(sizeof device_name <= sizeof description.name);
    memcpy(description.name, device_name, sizeof device_name - 1);
    description.id.bustype = BUS_USB;
    description.id.version = 4;

    request_capabilities(fd, keys, wheels, leds);
    [[maybe_unused]] const ssize_t written = write(fd, &description, sizeof description);

    if (ioctl(fd, UI_DEV_CREATE) < 0) {
        print(STDERR_FILENO, "Error creating Device\n");
        exit(1);
    }
    return fd;
}

int emit_event(int fd, uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    if (write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
        return 0;
    print(STDERR_FILENO, "Error sending Event");
    return -1;
}

void destroy_virtual_device(int fd)
{
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
}
