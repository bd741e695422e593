// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// ---- CIE L*C*h (D65) to sRGB: the tone of a Material palette is CIELAB lightness L*. ----

double linearToSrgb(double c)
{
    // This is the sRGB encoding curve, linear light in and display value out: linear below the
    // 0.0031308 threshold, a 1/2.4 power above it.
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double srgbToLinear(double c)
{
    // This is the inverse of linearToSrgb(): display value in, linear light out.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// l is lightness from 0 (black) to 100 (white); a and b are the opponent axes whose angle gives
// the hue.
struct Lab {
    double l, a, b;
};

// These are the reference white's XYZ values, used to normalise XYZ before the Lab transform.
constexpr double whiteX = 0.95047, whiteY = 1.0, whiteZ = 1.08883;

// A cube root above e; below it, a straight line that meets the curve, so values near zero do not
// take the cube root's infinite slope.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// This inverts labF(): cubing holds above e, and the straight segment is undone below it.
double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    const double f3 = f * f * f;
    return f3 > e ? f3 : (116.0 * f - 16.0) / k;
}

// The path is sRGB to linear RGB to XYZ to Lab. White (1, 1, 1) gives XYZ close to the white
// point, so every f is about 1 and the result is L = 100, a ≈ 0, b ≈ 0.
Lab toLab(const QColor& c)
{
    const double r = srgbToLinear(c.redF()), g = srgbToLinear(c.greenF()), b = srgbToLinear(c.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / whiteX), fy = labF(y / whiteY), fz = labF(z / whiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Linear RGB of a Lab colour; components may fall outside [0, 1].
std::array<double, 3> labToLinear(const Lab& lab)
{
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    const double x = whiteX * labFInverse(fx), y = whiteY * labFInverse(fy), z = whiteZ * labFInverse(fz);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb)
{
    // The 1e-6 tolerance lets rounding at the gamut's edge count as inside.
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-6 && c <= 1.0 + 1e-6; });
}

// The colour of the given tone, hue and chroma; chroma is reduced until the colour fits sRGB.
QColor fromTone(double tone, double hueDegrees, double chroma)
{
    // Chroma and hue are polar coordinates on the a/b plane: a = c·cos h, b = c·sin h.
    const double h = qDegreesToRadians(hueDegrees);
    double lo = 0.0, hi = chroma;
    auto at = [&](double c) { return labToLinear({tone, c * std::cos(h), c * std::sin(h)}); };
    // If the full chroma fits, it is used unchanged. Otherwise a bisection keeps lo as the largest
    // chroma found to fit and hi as one found not to; 24 halvings narrow the gap to chroma / 2^24.
    if (!inGamut(at(hi))) {
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2.0;
            (inGamut(at(mid)) ? lo : hi) = mid;
        }
        // The colour is drawn at lo, the fitting side of the bisection.
        hi = lo;
    }
    const auto rgb = at(hi);
    // Each channel is clamped both before and after encoding, so the tolerance in inGamut() cannot
    // hand QColor a value outside [0, 1].
    auto channel = [](double c) { return std::clamp(linearToSrgb(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

// A hue and chroma fixed for one family; tone() picks the lightness (L*) and returns the sRGB
// colour that fits.
struct TonalPalette {
    double hue;
    double chroma;
    QColor tone(double t) const { return fromTone(t, hue, chroma); }
};

struct Scheme {
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

Scheme schemeFromSeed(const QColor& seed)
{
    const Lab lab = toLab(seed);
    double hue = qRadiansToDegrees(std::atan2(lab.b, lab.a));
    if (hue < 0)
        hue += 360.0;
    // Hue is atan2(b, a) in degrees, moved into [0, 360). For example, a hue of 330 gives a
    // tertiary hue of fmod(390, 360) = 30. The primary's chroma is raised to at least 48; the
    // error palette ignores the seed (hue 25, chroma 84).
    const double chroma = std::hypot(lab.a, lab.b);
    // The "tonal spot" recipe: a vivid primary, muted secondary, a tertiary turned 60 degrees.
    return {{hue, std::max(48.0, chroma)},
            {hue, 16.0},
            {std::fmod(hue + 60.0, 360.0), 24.0},
            {hue, 5.0},
            {hue, 10.0},
            {25.0, 84.0}};
}

// The tone a role uses in the light theme and in the dark theme.
struct Tones {
    double light, dark;
};

QColor mix(const QColor& a, const QColor& b, double amountOfB)
{
    auto m = [&](double x, double y) { return x + (y - x) * amountOfB; };
    return QColor::fromRgbF(float(m(a.redF(), b.redF())), float(m(a.greenF(), b.greenF())),
                            float(m(a.blueF(), b.blueF())), float(m(a.alphaF(), b.alphaF())));
}

QString css(const QColor& c)
{
    // An opaque colour becomes #rrggbb. A translucent one becomes rgba() with its alpha as the
    // 0–255 integer that QColor::alpha() gives.
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The theme last installed by apply(). g_applied stays false until the first apply(), so that
// first call installs the light theme too.
bool g_darkShown = false;
bool g_applied = false;

// The keyboard focus on a filled button: a ring in the label colour inside the fill, with a band of
// the fill on both sides of it. A ring on the button's edge cannot reach 3:1 against both the fill
// and the window in the light theme (no colour lies that far from a dark purple and a near-white).
// Painted over the style sheet's drawing, which has no inset ring.
class FilledFocusRing final : public QObject {
public:
    // One filter object is shared by every filled button.
    static FilledFocusRing* instance()
    {
        static auto* ring = new FilledFocusRing; // lives for the whole run
        return ring;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        // Everything except a paint of a focused, enabled button passes through untouched,
        // including the nested paint sent below.
        if (!button || event->type() != QEvent::Paint || m_painting == button || !button->hasFocus() ||
            !button->isEnabled())
            return false;
        // sendEvent() delivers the same paint event to the button again, and it passes through
        // this filter. m_painting lets that nested delivery reach the button instead of recursing.
        m_painting = button;
        QCoreApplication::sendEvent(button, event); // the button as the sheet draws it
        m_painting = nullptr;
        // The painter opens only after the button has drawn itself, so the ring lies over the
        // sheet's drawing.
        QPainter painter(button);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(ColorRole::OnPrimary), 2));
        // Inset 4 px with a radius of half the shorter side, the ring is a stadium. A 120×40
        // button gives a 112×32 ring with radius 16.
        const QRectF ring = QRectF(button->rect()).adjusted(4, 4, -4, -4);
        const qreal radius = std::min(ring.height(), ring.width()) / 2;
        painter.drawRoundedRect(ring, radius, radius);
        // Returning true keeps the original event from reaching the button a second time.
        return true;
    }

private:
    QObject* m_painting = nullptr;
};

} // namespace

Theme* Theme::instance()
{
    static Theme* theme = new Theme; // lives for the whole run; a signal carrier only
    return theme;
}

QColor Theme::seedColor()
{
    return QColor(0x67, 0x50, 0xA4); // Material's baseline seed
}

QColor Theme::color(ColorRole role, bool dark)
{
    // The scheme is built once from the fixed seed and shared by every role in both themes.
    static const Scheme s = schemeFromSeed(seedColor());
    auto pick = [dark](const TonalPalette& p, Tones t) { return p.tone(dark ? t.dark : t.light); };
    switch (role) {
    case ColorRole::Primary:
        // Each role is a palette and a {light, dark} tone pair. Primary is tone 40 in the light
        // theme and 80 in the dark one.
        return pick(s.primary, {40, 80});
    case ColorRole::OnPrimary:
        return pick(s.primary, {100, 20});
    case ColorRole::PrimaryContainer:
        return pick(s.primary, {90, 30});
    case ColorRole::OnPrimaryContainer:
        return pick(s.primary, {10, 90});
    case ColorRole::SecondaryContainer:
        return pick(s.secondary, {90, 30});
    case ColorRole::OnSecondaryContainer:
        return pick(s.secondary, {10, 90});
    case ColorRole::Tertiary:
        return pick(s.tertiary, {40, 80});
    case ColorRole::Error:
        return pick(s.error, {40, 80});
    case ColorRole::Surface:
        return pick(s.neutral, {98, 6});
    case ColorRole::OnSurface:
        return pick(s.neutral, {10, 90});
    case ColorRole::OnSurfaceVariant:
        return pick(s.neutralVariant, {30, 80});
    case ColorRole::SurfaceContainerLowest:
        return pick(s.neutral, {100, 4});
    case ColorRole::SurfaceContainerLow:
        return pick(s.neutral, {96, 10});
    case ColorRole::SurfaceContainer:
        return pick(s.neutral, {94, 12});
    case ColorRole::SurfaceContainerHigh:
        return pick(s.neutral, {92, 17});
    case ColorRole::SurfaceContainerHighest:
        return pick(s.neutral, {90, 22});
    case ColorRole::InverseSurface:
        return pick(s.neutral, {20, 90});
    case ColorRole::InverseOnSurface:
        return pick(s.neutral, {95, 20});
    case ColorRole::Outline:
        return pick(s.neutralVariant, {50, 60});
    case ColorRole::OutlineVariant:
        return pick(s.neutralVariant, {80, 30});
    case ColorRole::Scrim:
    case ColorRole::Shadow:
        // Both roles are opaque black in both themes; scrimColor() adds the transparency.
        return QColor(Qt::black);
    case ColorRole::SecondaryHeader:
        // The dark theme uses a fixed grey here instead of a tone from the scheme.
        return dark ? QColor(0x61, 0x61, 0x61) : s.primary.tone(95);
    }
    // Reached only for a role outside the switch; it returns an invalid QColor.
    return {};
}

QPalette Theme::palette(bool dark)
{
    // Active and Inactive get the same colours, so a window that loses focus does not change
    // colour.
    auto c = [dark](ColorRole r) { return color(r, dark); };
    QPalette p;
    const QColor surface = c(ColorRole::Surface), onSurface = c(ColorRole::OnSurface);
    const QColor outline = c(ColorRole::Outline);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, surface);
        p.setColor(group, QPalette::WindowText, onSurface);
        p.setColor(group, QPalette::Base, c(ColorRole::SurfaceContainerLowest));
        p.setColor(group, QPalette::AlternateBase, c(ColorRole::SurfaceContainer));
        p.setColor(group, QPalette::Text, onSurface);
        p.setColor(group, QPalette::PlaceholderText, c(ColorRole::OnSurfaceVariant));
        p.setColor(group, QPalette::Button, c(ColorRole::SurfaceContainerLow));
        p.setColor(group, QPalette::ButtonText, c(ColorRole::Primary));
        p.setColor(group, QPalette::BrightText, c(ColorRole::Error));
        p.setColor(group, QPalette::Highlight, c(ColorRole::Primary));
        p.setColor(group, QPalette::HighlightedText, c(ColorRole::OnPrimary));
        p.setColor(group, QPalette::ToolTipBase, c(ColorRole::InverseSurface));
        p.setColor(group, QPalette::ToolTipText, c(ColorRole::InverseOnSurface));
        p.setColor(group, QPalette::Link, c(ColorRole::Primary));
        p.setColor(group, QPalette::LinkVisited, c(ColorRole::Tertiary));
        p.setColor(group, QPalette::Light, c(ColorRole::SurfaceContainerHighest));
        p.setColor(group, QPalette::Midlight, c(ColorRole::SurfaceContainerHigh));
        p.setColor(group, QPalette::Mid, c(ColorRole::OutlineVariant));
        p.setColor(group, QPalette::Dark, outline);
        p.setColor(group, QPalette::Shadow, c(ColorRole::Shadow));
    }
    // Disabled content: on-surface at 38 %, containers at 12 %, as Material does.
    QColor disabledText = onSurface;
    disabledText.setAlphaF(0.38f);
    // The palette's disabled fill is an opaque blend over the surface. The style sheet's
    // disabledFill below is instead on-surface at 12 % alpha, drawn over whatever lies beneath.
    const QColor disabledFill = mix(surface, onSurface, 0.12);
    p.setColor(QPalette::Disabled, QPalette::Window, surface);
    p.setColor(QPalette::Disabled, QPalette::Base, surface);
    p.setColor(QPalette::Disabled, QPalette::Button, disabledFill);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
                      QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, disabledFill);
    return p;
}

QFont Theme::font(TextStyle style)
{
    struct Spec {
        int pixels;
        QFont::Weight weight;
        double tracking; // letter spacing in pixels
    };
    auto spec = [style]() -> Spec {
        switch (style) {
        case TextStyle::DisplayLarge:
            return {57, QFont::Normal, -0.25};
        case TextStyle::DisplayMedium:
            return {45, QFont::Normal, 0};
        case TextStyle::DisplaySmall:
            return {36, QFont::Normal, 0};
        case TextStyle::HeadlineLarge:
            return {32, QFont::Normal, 0};
        case TextStyle::HeadlineMedium:
            return {28, QFont::Normal, 0};
        case TextStyle::HeadlineSmall:
            return {24, QFont::Normal, 0};
        case TextStyle::TitleLarge:
            return {22, QFont::Normal, 0};
        case TextStyle::TitleMedium:
            return {16, QFont::Medium, 0.15};
        case TextStyle::LabelLarge:
            return {14, QFont::Medium, 0.1};
        case TextStyle::BodyLarge:
            return {16, QFont::Normal, 0.5};
        case TextStyle::BodyMedium:
            return {14, QFont::Normal, 0.25};
        case TextStyle::BodySmall:
            return {12, QFont::Normal, 0.4};
        }
        // The fallback for a style the switch does not list: 14 px, normal weight, no tracking.
        return {14, QFont::Normal, 0};
    }();
    // Starting from the application font keeps its family; only size, weight and spacing are set.
    QFont f = QGuiApplication::font();
    f.setPixelSize(spec.pixels);
    f.setWeight(spec.weight);
    // AbsoluteSpacing adds the tracking in pixels. Negative values, as for DisplayLarge, tighten
    // the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, spec.tracking);
    return f;
}

QString Theme::styleSheet(bool dark)
{
    auto c = [dark](ColorRole r) { return css(color(r, dark)); };
    // mixed() lays `layer` over `base` at `amount`: the 8 % and 12 % values below are the hover
    // and pressed states.
    auto mixed = [dark](ColorRole base, ColorRole layer, double amount) {
        return css(mix(color(base, dark), color(layer, dark), amount));
    };
    QColor disabledText = color(ColorRole::OnSurface, dark);
    disabledText.setAlphaF(0.38f);
    QColor disabledFill = color(ColorRole::OnSurface, dark);
    disabledFill.setAlphaF(0.12f);

    // The palette carries the colours; the sheet adds shapes: stadium buttons, outlined fields.
    QString sheet = uR"(
QPushButton {
    outline: none; min-height: 40px; padding: 0px 24px; border-radius: 20px;
    border: 1px solid %outline%; background: transparent; color: %primary%;
    font-weight: 500; font-size: 14px;
}
QPushButton:hover { background: %primaryHover%; }
QPushButton:pressed { background: %primaryPressed%; }
QPushButton:focus { border: 2px solid %primary%; }
QPushButton:disabled { color: %disabledText%; border-color: %disabledFill%; }
QPushButton[variant="filled"] { background: %primary%; color: %onPrimary%; border: none; }
QPushButton[variant="filled"]:hover { background: %filledHover%; }
QPushButton[variant="filled"]:pressed { background: %filledPressed%; }
QPushButton[variant="filled"]:focus { border: none; }
QPushButton[variant="tonal"] { background: %secondaryContainer%; color: %onSecondaryContainer%; border: none; }
QPushButton[variant="tonal"]:hover { background: %tonalHover%; }
QPushButton[variant="tonal"]:focus { border: 2px solid %primary%; }
QPushButton[variant="text"] { border: none; padding: 0px 12px; }
QPushButton[variant="text"]:focus { border: 2px solid %primary%; }
QPushButton[variant="filled"]:disabled, QPushButton[variant="tonal"]:disabled {
    background: %disabledFill%; color: %disabledText%;
}
QLineEdit {
    min-height: 40px; padding: 4px 12px; border-radius: 4px;
    border: 1px solid %outline%; background: transparent; color: %onSurface%;
    selection-background-color: %primary%; selection-color: %onPrimary%; font-size: 16px;
}
QLineEdit:hover { border-color: %onSurface%; }
QLineEdit:focus { border: 2px solid %primary%; padding: 3px 11px; }
QLineEdit[invalid="true"] { border: 1px solid %error%; }
QLineEdit[invalid="true"]:focus { border: 2px solid %error%; }
QComboBox {
    min-height: 40px; padding: 4px 12px; border-radius: 4px;
    border: 1px solid %outline%; background: transparent; color: %onSurface%; font-size: 16px;
}
QComboBox:hover { border-color: %onSurface%; }
QComboBox:focus { border: 2px solid %primary%; padding: 3px 11px; }
QComboBox[invalid="true"] { border: 1px solid %error%; }
QComboBox[invalid="true"]:focus { border: 2px solid %error%; padding: 3px 11px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: none; width: 0px; height: 0px; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
    background: %surfaceContainer%; color: %onSurface%; border: 1px solid %outline%; outline: none;
    selection-background-color: %secondaryContainer%; selection-color: %onSecondaryContainer%;
}
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0px 12px; }
QComboBox QAbstractItemView::item:hover { background: %onSurfaceHover%; color: %onSurface%; }
QComboBox QAbstractItemView::item:selected { background: %secondaryContainer%; color: %onSecondaryContainer%; }
QListView { outline: none; border: 2px solid transparent; border-radius: 4px; }
QListView:focus { border-color: %primary%; }
NumberGrid, NumberGrid:focus { border: none; }
QRadioButton { outline: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }
QScrollBar::handle { background: %scrollThumb%; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %onSurfaceVariant%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolButton { border: 2px solid transparent; border-radius: 20px; background: transparent; padding: 6px; }
QToolButton:hover { background: %onSurfaceHover%; }
QToolButton:pressed { background: %onSurfacePressed%; }
QToolButton:focus { background: %onSurfacePressed%; border-color: %primary%; }
QToolTip {
    background: %inverseSurface%; color: %inverseOnSurface%; border: none;
    padding: 4px 8px; border-radius: 4px; font-size: 12px;
}
QScrollArea, QScrollArea > QWidget > QWidget#scrollContents { background: transparent; border: none; }
QLabel[role="accent"] { color: %primary%; }
QLabel[role="fieldMessage"] { color: %error%; font-size: 12px; padding-left: 16px; }
)"_s;
    // Each name fills the %name% placeholders in the sheet above. A placeholder without an entry
    // here stays in the sheet as literal text.
    const QList<std::pair<QString, QString>> values = {
        {u"primaryHover"_s, mixed(ColorRole::Surface, ColorRole::Primary, 0.08)},
        {u"primaryPressed"_s, mixed(ColorRole::Surface, ColorRole::Primary, 0.12)},
        {u"filledHover"_s, mixed(ColorRole::Primary, ColorRole::OnPrimary, 0.08)},
        {u"filledPressed"_s, mixed(ColorRole::Primary, ColorRole::OnPrimary, 0.12)},
        {u"tonalHover"_s, mixed(ColorRole::SecondaryContainer, ColorRole::OnSecondaryContainer, 0.08)},
        {u"onSurfaceHover"_s, mixed(ColorRole::Surface, ColorRole::OnSurface, 0.08)},
        {u"onSurfacePressed"_s, mixed(ColorRole::Surface, ColorRole::OnSurface, 0.12)},
        {u"disabledText"_s, css(disabledText)},
        {u"disabledFill"_s, css(disabledFill)},
        {u"outline"_s, c(ColorRole::Outline)},
        {u"primary"_s, c(ColorRole::Primary)},
        {u"onPrimary"_s, c(ColorRole::OnPrimary)},
        {u"secondaryContainer"_s, c(ColorRole::SecondaryContainer)},
        {u"onSecondaryContainer"_s, c(ColorRole::OnSecondaryContainer)},
        {u"surfaceContainer"_s, c(ColorRole::SurfaceContainer)},
        {u"onSurface"_s, c(ColorRole::OnSurface)},
        {u"inverseSurface"_s, c(ColorRole::InverseSurface)},
        {u"inverseOnSurface"_s, c(ColorRole::InverseOnSurface)},
        {u"error"_s, c(ColorRole::Error)},
        {u"onSurfaceVariant"_s, c(ColorRole::OnSurfaceVariant)},
        {u"scrollThumb"_s, css(scrollThumbColor(dark))},
    };
    // The surrounding % signs keep names that share a prefix apart: %onSurface% never matches
    // inside %onSurfaceVariant%, nor %primary% inside %primaryHover%.
    for (const auto& [name, value] : values)
        sheet.replace(u'%' + name + u'%', value);
    return sheet;
}

QColor Theme::scrollThumbColor(bool dark)
{
    // The outline colour: 3:1 against the surfaces it moves over (Fusion's white-on-pale-grey thumb
    // reached barely 1.3:1 in the light theme).
    return color(ColorRole::Outline, dark);
}

QColor Theme::scrimColor(bool dark)
{
    QColor c = color(ColorRole::Scrim, dark);
    // Black at 32 % alpha.
    c.setAlphaF(0.32f);
    return c;
}

QColor Theme::dialogFrameColor(bool dark)
{
    // Under the scrim the light window turns mid grey, as light as the outline colour; a darker
    // frame reads against it. In the dark theme the outline does.
    return color(dark ? ColorRole::Outline : ColorRole::OnSurfaceVariant, dark);
}

void Theme::apply(bool dark)
{
    // Without a QApplication (a core or GUI-only application) the cast gives nullptr and nothing
    // is styled.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Once: setting a style re-polishes every widget. (Behind the style sheet, style() is a wrapper
    // whose name says nothing, so a flag remembers it.)
    static bool fusionSet = false;
    if (!fusionSet) {
        fusionSet = true;
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    }
    // A repeated call for the theme already shown returns early, so widgets are not re-polished
    // and displayedThemeChanged is not emitted again.
    if (g_applied && dark == g_darkShown)
        return;
    g_applied = true;
    g_darkShown = dark;
    // Palette and sheet are both installed before the signal below, so listeners such as
    // SearchField repaint with the new colours.
    QApplication::setPalette(palette(dark));
    app->setStyleSheet(styleSheet(dark));
    emit instance()->displayedThemeChanged(dark);
}

bool Theme::isDarkShown()
{
    // This reads false until apply() has run.
    return g_darkShown;
}

void Theme::setButtonVariant(QPushButton* button, ButtonVariant variant)
{
    // The array is indexed by the variant's value, so its order must follow ButtonVariant's.
    static constexpr std::array names = {u"outlined", u"filled", u"tonal", u"text"};
    button->setProperty("variant", QString::fromUtf16(names[size_t(variant)]));
    // Removing the filter first means a button switched away from Filled loses its focus ring.
    button->removeEventFilter(FilledFocusRing::instance());
    if (variant == ButtonVariant::Filled)
        button->installEventFilter(FilledFocusRing::instance());
    // A button not yet polished picks the property up when it is first shown.
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        // Unpolishing and then polishing makes the style sheet re-evaluate the [variant="…"]
        // selectors for the new property value.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

QLabel* Theme::label(const QString& text, TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(style));
    return label;
}
