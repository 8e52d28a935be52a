// The value editor of the live data view: a small edit field that opens over
// a writeable parameter's Value cell, takes a number through the numeric
// entry filter and, on Enter, has the value written to the control unit.
//
// The live data view owns one (m_editor), decides when it opens (the row and
// column checks and the check box are its business) and hands the editor's
// commands back to OnEditorCommand.
#pragma once

#include <QLineEdit>

#include "platform/Window.h"
#include "views/ViewLinks.h"

struct ParameterDef;

class CEditParam : public QLineEdit {
    Q_OBJECT
public:
    enum : int { ID_EDITOR = 104 };
    // Codes of Command: commit and cancel are posted by the editor itself,
    // lost focus is sent the moment the field loses the keyboard focus.
    enum : int { EDIT_COMMIT = 1, EDIT_CANCEL = 2, EDIT_KILLFOCUS = 512 };

    // Created hidden, as a child of the list whose Value cells it covers.
    explicit CEditParam(QWidget* pList);

    // The vehicle protocol that values are written to and the unit system
    // they are typed in; handed over by the live data view.
    void SetLinks(const ViewLinks& links) { m_links = links; }
    // Opens over rcValueCell (list coordinates) for pParam, with an empty
    // text and a hint balloon; false, and nothing shown, when there is no
    // connected vehicle protocol.
    bool BeginEdit(const ParameterDef* pParam, const QRect& rcValueCell);
    // For an edit started by typing: the text becomes that character.
    void StartWithCharacter(QChar ch);
    // The live data view's handling of Command: a commit writes the typed
    // value in the unit system shown, as the nearest value the parameter's
    // raw holds (replies go to hWndView), and closes the editor; a value
    // outside the range is refused with the range in the balloon and the
    // editor stays open. Cancel and lost focus close it.
    void OnEditorCommand(int nCode, HWND hWndView);

    const ParameterDef* m_pParam = nullptr;

signals:
    void Command(int nCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostCommand(int nCode);
    void Close();
    // Tells in the balloon while typing when the value is refused or rounded.
    void OnTextChanged();

    ViewLinks m_links;
};
