// Texts for the values of a device choice, as the settings dialog lists them
// and the frame statistics show them. Every result is a constant text with
// static lifetime; a value a table does not know yields that table's text
// for unknown values.
#pragma once

#include <d3d9.h>

#include "enumeration/catalog_records.h"

const char* DeviceTypeName(D3DDEVTYPE deviceType);
const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType);
const char* VertexProcessingName(VertexProcessingType vertexProcessing);
const char* PresentIntervalName(UINT presentInterval);
// "D3DFMT_X8R8G8B8", or "X8R8G8B8" without the prefix; "Unknown format"
// either way for a format it does not know.
const char* FormatName(D3DFORMAT format, bool withPrefix);
