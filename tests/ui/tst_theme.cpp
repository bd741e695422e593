// SPDX-License-Identifier: GPL-3.0-or-later
// The theme: palettes grown from the seed, legible pairs of roles, the text styles, following the
// system's setting, and icons painted in the colour of the theme on display.
#include "ui/Icons.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <cmath>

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
    void palettesGrowFromTheSeed();
    void applyShowsTheChosenPalette();
    void textStyles_data();
    void textStyles();
    void systemSchemeOverride();
    void icons_areDistinctAndTinted();
    void icons_followThePaletteOnDisplay();
};

void TestTheme::legiblePairs_data()
{
    QTest::addColumn<ColorRole>("foreground");
    QTest::addColumn<ColorRole>("background");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("minimum");
    const struct {
        const char* name;
        ColorRole fg, bg;
        double minimum;
    } pairs[] = {
        {"text on surface", ColorRole::OnSurface, ColorRole::Surface, 7.0},
        {"text on card", ColorRole::OnSurface, ColorRole::SurfaceContainerLow, 7.0},
        {"hint on surface", ColorRole::OnSurfaceVariant, ColorRole::Surface, 4.5},
        {"label on filled button", ColorRole::OnPrimary, ColorRole::Primary, 4.5},
        {"primary text on surface", ColorRole::Primary, ColorRole::Surface, 4.5},
        {"error message on surface", ColorRole::Error, ColorRole::Surface, 4.5},
        {"tonal button label", ColorRole::OnSecondaryContainer, ColorRole::SecondaryContainer, 7.0},
        {"snackbar text", ColorRole::InverseOnSurface, ColorRole::InverseSurface, 7.0},
        {"outline against surface", ColorRole::Outline, ColorRole::Surface, 3.0},
        {"highlighted number on primary", ColorRole::SecondaryHeader, ColorRole::Primary, 2.0},
    };
    for (const auto& p : pairs)
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", p.name, dark ? "dark" : "light") << p.fg << p.bg << dark << p.minimum;
}

void TestTheme::legiblePairs()
{
    QFETCH(ColorRole, foreground);
    QFETCH(ColorRole, background);
    QFETCH(bool, dark);
    QFETCH(double, minimum);
    const double ratio = contrast(Theme::color(foreground, dark), Theme::color(background, dark));
    QVERIFY2(ratio >= minimum, qPrintable(u"contrast %1 < %2"_s.arg(ratio).arg(minimum)));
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
