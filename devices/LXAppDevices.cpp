#include "devices/LXAppDevices.h"

// Not yet supported: the device layer is not built yet; these leave the tables empty.
void LXAppDevices::InitShutterTables() {}
void LXAppDevices::ResetDeviceTables() {}
void LXAppDevices::ScanSpiDevices() {}
