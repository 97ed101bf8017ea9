/*
 * Converts twips to pixels through one screen scale and picks fonts from lists of preferred
 * families. TwipScale fills g_scale lazily from the primary screen, and SetTwipScale overrides it.
 * Px, PlaceTw and PlaceOnTab all go through that value. Each font function resolves its family
 * once, on its first call, and returns a freshly sized font.
 */
#include "ui/Layout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtMath>

#include <optional>

namespace tarvik {

namespace {
// Stays unset until the first TwipScale or SetTwipScale call; after that it is fixed, so a later
// change of screen does not move controls.
std::optional<double> g_scale;

// Returns the first family the system has, matched without case, or the fallback when none is
// found.
QString FirstInstalled(const QStringList& families, const QString& fallback) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
        // Width variants such as "DejaVu Sans Condensed" are not listed as families of their own.
        QFont probe(family);
        probe.setStyleStrategy(QFont::NoFontMerging);
        // A family missing from the database list still counts if a font of that name, with glyph
        // merging off, resolves to it.
        if (QFontInfo(probe).family().compare(family, Qt::CaseInsensitive) == 0) return family;
    }
    return fallback;
}
}  // namespace

double TwipScale() {
    if (!g_scale) {
        double scale = 1.0;
        // With no primary screen the scale stays 1. At 120 dpi it is 1.25; at 72 dpi it is 0.75,
        // which is raised to 1.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) scale = screen->logicalDotsPerInch() / 96.0;
        g_scale = scale < 1.0 ? 1.0 : scale;
    }
    return *g_scale;
}

// The value is taken unchecked, so it may be below 1.
void SetTwipScale(double scale) { g_scale = scale; }

// At scale 1, 1440 twips give 96 px; at 1.25 they give 120 px.
int Px(int twips) { return qRound(twips * TwipScale() / 15.0); }

void PlaceTw(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void PlaceOnTab(QWidget* widget, int left, int top, int width, int height) {
    // A tab control at top 1200 lands at 840 twips, which is 56 px at scale 1.
    PlaceTw(widget, left, top - kTabStripTwips, width, height);
}

QFont UiFont(double pointSize, bool bold) {
    // The static makes the family lookup happen once per run.
    static const QString family = FirstInstalled(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
         QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")},
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont FixedFont(double pointSize) {
    static const QString family = FirstInstalled(
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")},
        QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QFont font(family);
    // The hints steer font matching toward a monospace face when the chosen family falls short.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

QFont BlockFont(double pointSize) {
    // DejaVu Sans Mono draws U+2588 as a full cell-high block, so adjacent marks join into bars.
    static const QString family = FirstInstalled(
        {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("Lucida Console"),
         QStringLiteral("Courier New")},
        QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointSize);
    return font;
}

void NameArrayElement(QWidget* widget, const QString& array, int index) {
    // For example, "Image1" with index 3 becomes "Image1_3".
    widget->setObjectName(array + QLatin1Char('_') + QString::number(index));
    widget->setProperty("index", index);
}

}  // namespace tarvik
