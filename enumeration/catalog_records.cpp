// Destruction of the catalogue's records. Each step skips a list or record
// that is null, so a record the build only partly made is freed safely.
#include "enumeration/catalog_records.h"

DeviceCombo::~DeviceCombo() {
  delete depthFormats;
  delete multisampleTypes;
  delete multisampleQualityCounts;
  delete conflicts;
  delete vertexProcessingTypes;
  delete presentIntervals;
}

DeviceRecord::~DeviceRecord() { DeleteRecordList<DeviceCombo>(combos); }

AdapterRecord::~AdapterRecord() {
  delete displayModes;
  DeleteRecordList<DeviceRecord>(devices);
}
