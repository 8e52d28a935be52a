// The memory map view's check of a typed cell value against what the cell's
// byte can hold, while typing and on Enter.
#include "definitions/Definitions.h"
#include "views/MemMapView.h"
#include "views/ValueEntry.h"

void CMemMapView::OnCellTextChanged()
{
    // The old text put in when the editor opens is no typed value.
    if (!m_pMap || !m_pMap->cell || !m_edit.IsAttached() || !m_edit.HoldsNewNumber())
        return;
    ShowValueFitBalloon(m_edit, *m_pMap->cell, m_links.bImperialUnits,
                        FitEnteredText(*m_pMap->cell, m_links.bImperialUnits, m_edit.text()));
}

bool CMemMapView::AcceptsCellText(const QString& strText)
{
    if (!m_pMap || !m_pMap->cell)
        return true;
    const TypedValue typed = FitEnteredText(*m_pMap->cell, m_links.bImperialUnits, strText);
    if (typed.fit != TypedValueFit::OutOfRange)
        return true;
    ShowValueFitBalloon(m_edit, *m_pMap->cell, m_links.bImperialUnits, typed);
    return false;
}
