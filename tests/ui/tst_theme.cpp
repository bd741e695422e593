// SPDX-License-Identifier: GPL-3.0-or-later
// The theme: palettes grown from the seed, legible pairs of roles, the text styles, following the
// system's setting, and icons painted in the colour of the theme on display.
#include "Wait.h"
#include "ui/Icons.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

double luminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours an icon painted, ignoring transparent and faint antialiased pixels.
QSet<QRgb> paintedColours(const QIcon& icon)
{
    const QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) | 0xff000000);
    return colours;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void legiblePairs_data();
    void legiblePairs();
    void dialogFrame_standsOutFromTheDimmedWindow();
    void filledButton_focusRingLiesInsideTheFill();
    void namedColours_data();
    void namedColours();
    void palettesGrowFromTheSeed();
    void applyShowsTheChosenPalette();
    void textStyles_data();
    void textStyles();
    void systemSchemeOverride();
    void icons_areDistinctAndTinted();
    void icons_followThePaletteOnDisplay();
};

// A colour as it reaches the screen: a role, optionally under a translucent layer of another role
// (hover and press layers, the dialog scrim).
struct Paint {
    ColorRole role;
    std::optional<ColorRole> layer = std::nullopt;
    double layerAlpha = 0.0;

    QColor on(bool dark) const
    {
        const QColor base = Theme::color(role, dark);
        if (!layer)
            return base;
        const QColor top = Theme::color(*layer, dark);
        auto m = [&](float b, float t) { return b + (t - b) * float(layerAlpha); };
        return QColor::fromRgbF(m(base.redF(), top.redF()), m(base.greenF(), top.greenF()),
                                m(base.blueF(), top.blueF()));
    }
};
Q_DECLARE_METATYPE(Paint)

namespace {

// WCAG 2 thresholds: body text, and large text (24 px, or 18.7 px bold), icons, focus rings and the
// edges of controls.
constexpr double textMinimum = 4.5;
constexpr double graphicMinimum = 3.0;

// Everything the screens draw as text, icon, focus ring or control edge, and what it is drawn on.
// Disabled controls are left out (WCAG exempts them); the separators of the questions list and the
// chart's grid lines are decoration and left out too.
struct Pair {
    const char* name;
    Paint foreground, background;
    double minimum;
};

const Pair drawnPairs[] = {
    // Plain text: the window, cards, lists, the drop-down's list, dialogs.
    {"text on window", {ColorRole::OnSurface}, {ColorRole::Surface}, 7.0},
    {"text on card", {ColorRole::OnSurface}, {ColorRole::SurfaceContainerLow}, 7.0},
    {"text in list", {ColorRole::OnSurface}, {ColorRole::SurfaceContainerLowest}, textMinimum},
    {"text in list, hovered entry",
     {ColorRole::OnSurface},
     {ColorRole::SurfaceContainerLowest, ColorRole::OnSurface, 0.06},
     textMinimum},
    {"text in drop-down list", {ColorRole::OnSurface}, {ColorRole::SurfaceContainer}, textMinimum},
    {"text in drop-down list, hovered entry",
     {ColorRole::OnSurface},
     {ColorRole::Surface, ColorRole::OnSurface, 0.08},
     textMinimum},
    {"text in dialog", {ColorRole::OnSurface}, {ColorRole::SurfaceContainerHigh}, textMinimum},
    {"text in search field", {ColorRole::OnSurface}, {ColorRole::SurfaceContainerHighest}, textMinimum},
    {"text of chosen option", {ColorRole::OnSurface}, {ColorRole::SecondaryContainer}, textMinimum},
    {"label of selected destination", {ColorRole::OnSurface}, {ColorRole::SecondaryContainer}, textMinimum},
    {"label of hovered selected destination",
     {ColorRole::OnSurface},
     {ColorRole::SecondaryContainer, ColorRole::OnSurface, 0.12},
     textMinimum},
    // Secondary text: hints, placeholders, second lines, unselected destinations.
    {"hint on window", {ColorRole::OnSurfaceVariant}, {ColorRole::Surface}, textMinimum},
    {"hint on card", {ColorRole::OnSurfaceVariant}, {ColorRole::SurfaceContainerLow}, textMinimum},
    {"second line in list", {ColorRole::OnSurfaceVariant}, {ColorRole::SurfaceContainerLowest}, textMinimum},
    {"hint in dialog", {ColorRole::OnSurfaceVariant}, {ColorRole::SurfaceContainerHigh}, textMinimum},
    {"hint in search field", {ColorRole::OnSurfaceVariant}, {ColorRole::SurfaceContainerHighest}, textMinimum},
    {"unselected destination, hovered",
     {ColorRole::OnSurfaceVariant},
     {ColorRole::Surface, ColorRole::OnSurface, 0.12},
     textMinimum},
    // Primary text: outlined and text buttons, the accent line, numbers, table headers, links.
    {"primary text on window", {ColorRole::Primary}, {ColorRole::Surface}, textMinimum},
    {"primary text on card", {ColorRole::Primary}, {ColorRole::SurfaceContainerLow}, textMinimum},
    {"text button in dialog", {ColorRole::Primary}, {ColorRole::SurfaceContainerHigh}, textMinimum},
    {"search label, focused", {ColorRole::Primary}, {ColorRole::SurfaceContainerHighest}, textMinimum},
    {"outlined button, hovered", {ColorRole::Primary}, {ColorRole::Surface, ColorRole::Primary, 0.08}, textMinimum},
    {"outlined button, pressed", {ColorRole::Primary}, {ColorRole::Surface, ColorRole::Primary, 0.12}, textMinimum},
    // Filled and tonal buttons, the result mark, the snackbar and tool tips.
    {"label on filled button", {ColorRole::OnPrimary}, {ColorRole::Primary}, textMinimum},
    {"label on filled button, hovered",
     {ColorRole::OnPrimary},
     {ColorRole::Primary, ColorRole::OnPrimary, 0.08},
     textMinimum},
    {"label on filled button, pressed",
     {ColorRole::OnPrimary},
     {ColorRole::Primary, ColorRole::OnPrimary, 0.12},
     textMinimum},
    {"tonal button label", {ColorRole::OnSecondaryContainer}, {ColorRole::SecondaryContainer}, 7.0},
    {"tonal button label, hovered",
     {ColorRole::OnSecondaryContainer},
     {ColorRole::SecondaryContainer, ColorRole::OnSecondaryContainer, 0.08},
     textMinimum},
    {"score in result mark", {ColorRole::OnSecondaryContainer}, {ColorRole::SecondaryContainer}, textMinimum},
    {"failed read in result mark", {ColorRole::Error}, {ColorRole::SecondaryContainer}, textMinimum},
    {"snackbar text", {ColorRole::InverseOnSurface}, {ColorRole::InverseSurface}, 7.0},
    // Check messages under the fields.
    {"error message on window", {ColorRole::Error}, {ColorRole::Surface}, textMinimum},
    {"error message on card", {ColorRole::Error}, {ColorRole::SurfaceContainerLow}, textMinimum},
    {"error message in dialog", {ColorRole::Error}, {ColorRole::SurfaceContainerHigh}, textMinimum},
    // Icons: app bar, the side bar, icons on buttons, the drop-down's arrow.
    {"app bar icon", {ColorRole::OnSurface}, {ColorRole::Surface}, graphicMinimum},
    {"unselected destination icon", {ColorRole::OnSurfaceVariant}, {ColorRole::Surface}, graphicMinimum},
    {"selected destination icon", {ColorRole::OnSecondaryContainer}, {ColorRole::SecondaryContainer}, graphicMinimum},
    {"icon on filled button", {ColorRole::OnPrimary}, {ColorRole::Primary}, graphicMinimum},
    {"icon on tonal button", {ColorRole::OnSecondaryContainer}, {ColorRole::SecondaryContainer}, graphicMinimum},
    {"drop-down arrow on card", {ColorRole::OnSurfaceVariant}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    {"search and clear icons", {ColorRole::OnSurface}, {ColorRole::SurfaceContainerHighest}, graphicMinimum},
    // Edges of controls, radio rings, spinners, scroll bars and chart bars.
    {"outline against window", {ColorRole::Outline}, {ColorRole::Surface}, graphicMinimum},
    {"field outline on card", {ColorRole::Outline}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    {"field outline in dialog", {ColorRole::Outline}, {ColorRole::SurfaceContainerHigh}, graphicMinimum},
    {"search field against window", {ColorRole::Outline}, {ColorRole::Surface}, graphicMinimum},
    {"radio ring", {ColorRole::OnSurfaceVariant}, {ColorRole::Surface}, graphicMinimum},
    {"radio dot of chosen option", {ColorRole::Primary}, {ColorRole::SecondaryContainer}, graphicMinimum},
    {"spinner in dialog", {ColorRole::Primary}, {ColorRole::SurfaceContainerHigh}, graphicMinimum},
    {"spinner in result mark", {ColorRole::Primary}, {ColorRole::SecondaryContainer}, graphicMinimum},
    {"scroll bar thumb on window", {ColorRole::Outline}, {ColorRole::Surface}, graphicMinimum},
    {"scroll bar thumb on list", {ColorRole::Outline}, {ColorRole::SurfaceContainerLowest}, graphicMinimum},
    {"chart bar on card", {ColorRole::Primary}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    {"unhighlighted number's edge", {ColorRole::Outline}, {ColorRole::Surface}, graphicMinimum},
    {"highlighted number against window", {ColorRole::Primary}, {ColorRole::Surface}, graphicMinimum},
    // Focus rings against what lies inside and around them.
    {"focus ring on window", {ColorRole::Primary}, {ColorRole::Surface}, graphicMinimum},
    {"focus ring on card", {ColorRole::Primary}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    {"focus ring in dialog", {ColorRole::Primary}, {ColorRole::SurfaceContainerHigh}, graphicMinimum},
    {"focus ring round chosen option", {ColorRole::Primary}, {ColorRole::SecondaryContainer}, graphicMinimum},
    {"focus ring round tonal button", {ColorRole::Primary}, {ColorRole::SecondaryContainer}, graphicMinimum},
    // An icon button's ring, in the app bar and in the search field.
    {"icon button's focus ring",
     {ColorRole::Primary},
     {ColorRole::Surface, ColorRole::OnSurface, 0.12},
     graphicMinimum},
    {"clear button's focus ring", {ColorRole::Primary}, {ColorRole::SurfaceContainerHighest}, graphicMinimum},
    // A filled button's ring lies inside its fill, a band of the fill on either side.
    {"focus ring of filled button", {ColorRole::OnPrimary}, {ColorRole::Primary}, graphicMinimum},
    {"filled button's edge against window", {ColorRole::Primary}, {ColorRole::Surface}, graphicMinimum},
    {"filled button's edge against card", {ColorRole::Primary}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    {"focus ring of invalid field", {ColorRole::Error}, {ColorRole::SurfaceContainerLow}, graphicMinimum},
    // The highlighted number's ring lies outside its fill, a pixel of window between.
    {"focus ring of highlighted number", {ColorRole::OnSurface}, {ColorRole::Surface}, graphicMinimum},
};

} // namespace

void TestTheme::legiblePairs_data()
{
    QTest::addColumn<Paint>("foreground");
    QTest::addColumn<Paint>("background");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("minimum");
    for (const Pair& p : drawnPairs)
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", p.name, dark ? "dark" : "light")
                << p.foreground << p.background << dark << p.minimum;
}

void TestTheme::legiblePairs()
{
    QFETCH(Paint, foreground);
    QFETCH(Paint, background);
    QFETCH(bool, dark);
    QFETCH(double, minimum);
    const double ratio = contrast(foreground.on(dark), background.on(dark));
    qInfo("%s: %.2f (minimum %.1f)", QTest::currentDataTag(), ratio, minimum);
    QVERIFY2(ratio >= minimum, qPrintable(u"contrast %1 < %2"_s.arg(ratio, 0, 'f', 2).arg(minimum)));
}

// A dialog's frame against the window dimmed by the scrim beside it, and against the dialog.
void TestTheme::dialogFrame_standsOutFromTheDimmedWindow()
{
    for (bool dark : {false, true}) {
        const QColor scrim = Theme::scrimColor(dark);
        const QColor surface = Theme::color(ColorRole::Surface, dark);
        auto m = [&](float b, float t) { return b + (t - b) * scrim.alphaF(); };
        const QColor dimmed = QColor::fromRgbF(m(surface.redF(), scrim.redF()), m(surface.greenF(), scrim.greenF()),
                                               m(surface.blueF(), scrim.blueF()));
        const QColor frame = Theme::dialogFrameColor(dark);
        const double outside = contrast(frame, dimmed);
        const double inside = contrast(frame, Theme::color(ColorRole::SurfaceContainerHigh, dark));
        qInfo("dialog frame against dimmed window, %s: %.2f; against the dialog: %.2f (minimum 3.0)",
              dark ? "dark" : "light", outside, inside);
        QVERIFY2(outside >= graphicMinimum, dark ? "dark" : "light");
        QVERIFY2(inside >= graphicMinimum, dark ? "dark" : "light");
    }
}

// The focused filled button as drawn: its edge stays the fill colour, the ring inside it is in the
// label colour, and without the focus there is no ring.
void TestTheme::filledButton_focusRingLiesInsideTheFill()
{
    for (bool dark : {false, true}) {
        Theme::apply(dark);
        QWidget window;
        auto* other = new QPushButton(u"Other"_s, &window);
        auto* button = new QPushButton(u"Submit"_s, &window);
        Theme::setButtonVariant(button, ButtonVariant::Filled);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(button);
        window.resize(300, 140);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor fill = Theme::color(ColorRole::Primary, dark);
        const QColor ring = Theme::color(ColorRole::OnPrimary, dark);
        auto at = [button](int y) { return button->grab().toImage().pixelColor(button->width() / 2, y); };
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(near(at(4), fill));
        button->setFocus(Qt::TabFocusReason);
        WAIT_VERIFY(button->hasFocus());
        QVERIFY2(near(at(1), fill), qPrintable(at(1).name()));
        QVERIFY2(near(at(4), ring), qPrintable(at(4).name()));
        QVERIFY2(near(at(8), fill), qPrintable(at(8).name()));
    }
    Theme::apply(false);
}

// Colours that the screens' descriptions name themselves, kept as named; their contrast is what it
// is. The highlighted number's text in the dark theme (a mid grey on light purple) stays below body
// text contrast; it still reads against the fill as large-text contrast would ask.
void TestTheme::namedColours_data()
{
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("minimum");
    for (bool dark : {false, true})
        QTest::addRow("highlighted number on primary, %s", dark ? "dark" : "light")
            << Theme::color(ColorRole::SecondaryHeader, dark) << Theme::color(ColorRole::Primary, dark)
            << graphicMinimum;
    // Printed pages are black on white whichever theme is shown; the table's header row is pale grey.
    QTest::newRow("printed text on paper") << QColor(Qt::black) << QColor(Qt::white) << textMinimum;
    QTest::newRow("printed header row") << QColor(Qt::black) << QColor(0xe8, 0xe8, 0xe8) << textMinimum;
}

void TestTheme::namedColours()
{
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(double, minimum);
    const double ratio = contrast(foreground, background);
    qInfo("%s: %.2f (minimum %.1f)", QTest::currentDataTag(), ratio, minimum);
    QVERIFY2(ratio >= minimum, qPrintable(u"contrast %1 < %2"_s.arg(ratio, 0, 'f', 2).arg(minimum)));
}

void TestTheme::palettesGrowFromTheSeed()
{
    const float seedHue = Theme::seedColor().hslHueF();
    for (bool dark : {false, true}) {
        // The primary roles keep the seed's hue; the surfaces are near-neutral.
        for (ColorRole role : {ColorRole::Primary, ColorRole::PrimaryContainer, ColorRole::OnPrimaryContainer}) {
            const QColor c = Theme::color(role, dark);
            QVERIFY2(std::abs(c.hslHueF() - seedHue) < 0.05f, qPrintable(c.name()));
            QVERIFY(c.hslSaturationF() > 0.2f);
        }
        const QColor surface = Theme::color(ColorRole::Surface, dark);
        const float spread = std::max({surface.redF(), surface.greenF(), surface.blueF()}) -
                             std::min({surface.redF(), surface.greenF(), surface.blueF()});
        QVERIFY2(spread < 0.06f, qPrintable(surface.name()));
    }
    // Light surfaces are light and dark surfaces dark; the surface containers step in one direction.
    QVERIFY(luminance(Theme::color(ColorRole::Surface, false)) > 0.8);
    QVERIFY(luminance(Theme::color(ColorRole::Surface, true)) < 0.02);
    const ColorRole steps[] = {ColorRole::SurfaceContainerLowest, ColorRole::SurfaceContainerLow,
                               ColorRole::SurfaceContainer, ColorRole::SurfaceContainerHigh,
                               ColorRole::SurfaceContainerHighest};
    for (int i = 1; i < 5; ++i) {
        QVERIFY(luminance(Theme::color(steps[i], false)) < luminance(Theme::color(steps[i - 1], false)));
        QVERIFY(luminance(Theme::color(steps[i], true)) > luminance(Theme::color(steps[i - 1], true)));
    }
}

void TestTheme::applyShowsTheChosenPalette()
{
    QSignalSpy changed(Theme::instance(), &Theme::displayedThemeChanged);
    Theme::apply(true);
    QVERIFY(Theme::isDarkShown());
    QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, true));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Theme::color(ColorRole::Primary, true));
    Theme::apply(true); // no change, no signal
    Theme::apply(false);
    QVERIFY(!Theme::isDarkShown());
    QCOMPARE(QApplication::palette().color(QPalette::WindowText), Theme::color(ColorRole::OnSurface, false));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toBool(), false);
    const int before = changed.count();
    Theme::apply(false);
    QCOMPARE(changed.count(), before);
}

void TestTheme::textStyles_data()
{
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("pixels");
    QTest::newRow("display large") << TextStyle::DisplayLarge << 57;
    QTest::newRow("display medium") << TextStyle::DisplayMedium << 45;
    QTest::newRow("display small") << TextStyle::DisplaySmall << 36;
    QTest::newRow("headline large") << TextStyle::HeadlineLarge << 32;
    QTest::newRow("headline medium") << TextStyle::HeadlineMedium << 28;
    QTest::newRow("headline small") << TextStyle::HeadlineSmall << 24;
    QTest::newRow("title large") << TextStyle::TitleLarge << 22;
    QTest::newRow("body small") << TextStyle::BodySmall << 12;
}

void TestTheme::textStyles()
{
    QFETCH(TextStyle, style);
    QFETCH(int, pixels);
    const QFont f = Theme::font(style);
    QCOMPARE(f.pixelSize(), pixels);
    QCOMPARE(f.family(), QApplication::font().family()); // sizes only, never another face
}

void TestTheme::systemSchemeOverride()
{
    SystemColorScheme* system = SystemColorScheme::instance();
    QSignalSpy changed(system, &SystemColorScheme::changed);
    system->setOverride(true);
    QVERIFY(system->isDark());
    system->setOverride(true);
    system->setOverride(false);
    QVERIFY(!system->isDark());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    system->setOverride(std::nullopt);
}

void TestTheme::icons_areDistinctAndTinted()
{
    const QColor tint(0x12, 0x80, 0x40);
    QList<QImage> seen;
    for (int k = int(IconKind::LightMode); k <= int(IconKind::ImportExport); ++k) {
        const QIcon icon = Icons::icon(IconKind(k), tint);
        const QSet<QRgb> colours = paintedColours(icon);
        QVERIFY2(!colours.isEmpty(), qPrintable(u"icon %1 paints nothing"_s.arg(k)));
        QVERIFY2(colours.contains(tint.rgb()), qPrintable(u"icon %1 not in its tint"_s.arg(k)));
        const QImage image = icon.pixmap(48, 48).toImage();
        QVERIFY2(!seen.contains(image), qPrintable(u"icon %1 repeats another"_s.arg(k)));
        seen.append(image);
        // Sharp at any scale: a pixmap at twice the size has twice the pixels.
        QCOMPARE(icon.pixmap(96, 96).size(), QSize(96, 96));
    }
}

void TestTheme::icons_followThePaletteOnDisplay()
{
    const QIcon gear = Icons::icon(IconKind::Settings);
    Theme::apply(false);
    QVERIFY(paintedColours(gear).contains(Theme::color(ColorRole::OnSurface, false).rgb()));
    Theme::apply(true);
    QVERIFY(paintedColours(gear).contains(Theme::color(ColorRole::OnSurface, true).rgb()));
    QVERIFY(!paintedColours(gear).contains(Theme::color(ColorRole::OnSurface, false).rgb()));
    Theme::apply(false);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
