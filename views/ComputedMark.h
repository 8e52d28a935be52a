// How a computed channel is told from a recorded one wherever channels are
// listed: its name in italics, its expression in the tooltip.
#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QString>

#include <string>

inline QFont ComputedFont(QFont font)
{
    font.setItalic(true);
    return font;
}

// "Lambda (computed: lambda(AFR))"
inline QString ComputedToolTip(const QString& strLabel, const std::string& expression)
{
    return QCoreApplication::translate("ComputedMark", "%1 (computed: %2)")
        .arg(strLabel, QString::fromStdString(expression));
}
