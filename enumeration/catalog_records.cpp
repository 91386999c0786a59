// Destruction of the catalogue's records. Each step skips a list or record
// that is null, so a record the build only partly made is freed safely.
#include "enumeration/catalog_records.h"

namespace {

// Deletes every record a by-pointer list holds, in list order, then the list.
template <typename Record>
void DeleteRecordList(ItemArray* list) {
  if (list == nullptr) return;
  for (UINT i = 0; i < list->Size(); ++i) delete RecordAt<Record>(list, i);
  delete list;
}

}  // namespace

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
