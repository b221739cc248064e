/* A stand-in for engines older than GetModuleProp, whose interfaces carry destructor slots. */
#include <stdint.h>

int32_t CreateObject(const void* classId, const void* interfaceId, void** outObject) {
    (void)classId;
    (void)interfaceId;
    *outObject = 0;
    return (int32_t)0x80004002u;
}
