/* A stand-in engine that reports the old interface layout with destructor slots. */
#include <stdint.h>
#include <string.h>

typedef int32_t HRESULT;

typedef struct {
    uint16_t vt;
    uint16_t reserved[3];
    uint64_t value;
} PropVariant;

HRESULT CreateObject(const void* classId, const void* interfaceId, void** outObject) {
    (void)classId;
    (void)interfaceId;
    *outObject = 0;
    return (int32_t)0x80004002u;
}

HRESULT GetModuleProp(uint32_t propId, PropVariant* value) {
    memset(value, 0, sizeof(*value));
    if (propId == 0) {
        value->vt = 19; /* VT_UI4 */
        value->value = 1;
    }
    return 0;
}
