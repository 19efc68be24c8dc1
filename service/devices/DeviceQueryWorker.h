#pragma once

// Questions about the machine's devices that the service asks while it
// answers the web-page client. The queries are short on this platform and
// run on the caller's thread.
class DeviceQueryWorker {
public:
    static DeviceQueryWorker& GetInstance();

    // A video capture device with a name exists: a V4L2 device node
    // "/dev/video*" that can capture video.
    bool HasVideoDevice() const;

private:
    DeviceQueryWorker() = default;
};

// The image capture tool's window ("Lumora图像采集工具") exists.
bool IsPictrelWindowOpen();
