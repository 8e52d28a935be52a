// What a view reaches beyond itself: the vehicle protocol it asks, the
// auxiliary input whose channels it shows, and the unit system its values are
// shown and entered in. The frame owns these and hands them to every view
// whenever one of them changes; a view never looks them up itself.
#pragma once

class COBDProtocol;
class CAuxProtocol;

struct ViewLinks {
    COBDProtocol* pProtocol = nullptr;      // none when no vehicle protocol is built
    CAuxProtocol* pAuxProtocol = nullptr;   // none when no auxiliary input is chosen
    bool bImperialUnits = false;
};
