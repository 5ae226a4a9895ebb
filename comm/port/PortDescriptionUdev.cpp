// The adapter's description from the udev database: the model name that the USB device gives
// (ID_MODEL, with udev's underscores turned back into blanks, as the desktop program shows it).
#include <libudev.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "comm/port/PortDescription.h"

namespace ktr::comm {

std::string DescribeDevice(const std::string &device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
    if (!context) return {};
    const std::unique_ptr<udev_device, decltype(&udev_device_unref)> node(
        udev_device_new_from_devnum(context.get(), 'c', st.st_rdev), udev_device_unref);
    if (!node) return {};
    const char *model = udev_device_get_property_value(node.get(), "ID_MODEL");
    std::string description = model ? model : "";
    std::replace(description.begin(), description.end(), '_', ' ');
    return description;
}

} // namespace ktr::comm
