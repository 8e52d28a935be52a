// The auxiliary input base: channels described as ParameterDef records and a
// table of the latest raw value of each, written by the input's worker and read
// and converted by the GUI thread, both under m_hMutex.
#pragma once

#include <cstdint>
#include <memory>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"

// Auxiliary input types, as stored in the settings.
enum : int {
    AUX_NONE = 0,
    AUX_ZT2 = 1,
    AUX_MTS = 2,
    AUX_AEM_UEGO = 3,
};

class CAuxProtocol : public CProtocol {
public:
    CAuxProtocol(HWND hWndOwner, int nType) : CProtocol(hWndOwner), m_nType(nType) {}

    int GetType() const { return m_nType; }
    int GetChannelCount() const { return m_nChannels; }
    ParameterDef& GetChannel(int index) { return m_pChannels[index]; }
    const ParameterDef& GetChannel(int index) const { return m_pChannels[index]; }
    // 0.0 when the worker holds the table for more than 200 ms.
    float GetChannelValue(int index, bool imperial);

protected:
    int m_nType;
    int m_nChannels = 0;
    std::unique_ptr<ParameterDef[]> m_pChannels;
    std::unique_ptr<std::int32_t[]> m_pRawValues;
};
