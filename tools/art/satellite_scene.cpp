/*
 * Draws a small satellite with two solar wings and four antennas, optionally over stars and the
 * Earth's limb, using a small 3D pipeline on top of QPainter. Geometry is given as Quads in model
 * space. A Camera rolls each point, projects it with mild perspective, culls faces turned away and
 * shades colours from one light. Camera::Fit must run on OutlinePoints before any drawing, because
 * it sets the scale and centre that every later projection uses. Depth comes from painter's order
 * alone: background, far wing, body, near wing and antennas, each painted over the last.
 */
#include "satellite_scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestivo::art {
namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Assumes a non-zero vector; every caller here passes a fixed direction or the cross product of
// two non-parallel edges.
Vec3 Normalized(Vec3 a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

// A quad in model space, given by a corner and its two edge vectors.
struct Quad {
    // At(s, t) takes fractions of the edges, so (0, 0) is origin and (1, 1) the opposite corner.
    // Normal follows the right-hand rule from u to v, so the order of u and v decides which side
    // counts as the front.
    Vec3 origin, u, v;
    Vec3 At(double s, double t) const { return origin + u * s + v * t; }
    Vec3 Normal() const { return Normalized(Cross(u, v)); }
    Vec3 Centre() const { return At(0.5, 0.5); }
};

// Orthographic camera with a touch of perspective, a tilted model and one
// directional light (the Sun).
class Camera {
public:
    // Builds a view basis of perpendicular unit vectors: right_ is perpendicular to world up and
    // to the view direction, and up_ completes the set. up_ is already unit length, being the
    // cross product of two perpendicular unit vectors.
    Camera() {
        const Vec3 up{0, 0, 1};
        toViewer_ = Normalized({0.85, -1.6, 0.5});
        right_ = Normalized(Cross(up, toViewer_));
        up_ = Cross(toViewer_, right_);
        light_ = Normalized({-0.35, -0.8, 0.55});
    }

    // Places and scales the view so that the given points fill `frame`.
    void Fit(const std::vector<Vec3>& points, const QRectF& frame) {
        // Resetting first makes Project return raw view coordinates. The perspective factor
        // depends only on depth, so the reset does not change it.
        centre_ = {0, 0};
        scale_ = 1;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const Vec3& pt : points) {
            const QPointF q = Project(pt);
            left = std::min(left, q.x());
            right = std::max(right, q.x());
            top = std::min(top, q.y());
            bottom = std::max(bottom, q.y());
        }
        const QRectF box(QPointF(left, top), QPointF(right, bottom));
        // The smaller ratio keeps both axes inside the frame: a raw box of 4 x 2 in a 200 x 150
        // frame gives min(50, 75) = 50, leaving space above and below. The box centre is then
        // mapped onto the frame centre.
        scale_ = std::min(frame.width() / box.width(), frame.height() / box.height());
        centre_ = frame.center() - box.center() * scale_;
    }

    // The satellite is rolled a little so that it does not stand upright.
    Vec3 Model(Vec3 p) const {
        // Rotation about the y axis by 0.26 radians, about 15 degrees. y is left alone, so the
        // wings' plane y = 0 stays y = 0.
        const double a = 0.26;
        const double c = std::cos(a), s = std::sin(a);
        return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
    }
    // Larger values are nearer the viewer.
    double Depth(Vec3 p) const { return Dot(Model(p), toViewer_); }
    QPointF Project(Vec3 p) const {
        const Vec3 m = Model(p);
        // Points nearer the viewer grow slightly: depth 1 gives 7 / 6, about 1.17, and depth -1
        // gives 7 / 8. Screen y is negated because image rows grow downwards.
        const double persp = 7.0 / (7.0 - Dot(m, toViewer_));
        return {centre_.x() + scale_ * persp * Dot(m, right_),
                centre_.y() - scale_ * persp * Dot(m, up_)};
    }
    // inset is a fraction of each edge, taken at both ends, so 0.1 trims a tenth of the edge from
    // every side.
    QPolygonF Outline(const Quad& q, double inset = 0) const {
        const double a = inset, b = 1 - inset;
        return QPolygonF{
            {Project(q.At(a, a)), Project(q.At(b, a)), Project(q.At(b, b)), Project(q.At(a, b))}};
    }
    // Inset given separately along u and v, in model units.
    QPolygonF ProjectInset(const Quad& q, double du, double dv) const {
        // Dividing by the edge lengths turns model units into edge fractions. On a 1 x 2 side face
        // an inset of 0.07 becomes fractions 0.07 and 0.035, which is an equal 0.07 border all
        // round.
        const double lu = std::sqrt(Dot(q.u, q.u)), lv = std::sqrt(Dot(q.v, q.v));
        const double a = du / lu, b = dv / lv;
        return QPolygonF{{Project(q.At(a, b)), Project(q.At(1 - a, b)), Project(q.At(1 - a, 1 - b)),
                          Project(q.At(a, 1 - b))}};
    }
    // Back-face test on the rolled normal. The body is convex, so this test alone hides its far
    // faces.
    bool FacesViewer(const Quad& q) const { return Dot(Model(q.Normal()), toViewer_) > 0; }

    // Lambert light with an ambient part, plus a specular glint for glass.
    QColor Shade(QColor base, Vec3 normal, double gloss = 0) const {
        // A normal facing away is flipped, so a flat wing seen from either side is lit as its
        // visible face.
        Vec3 n = Model(normal);
        if (Dot(n, toViewer_) < 0)
            n = n * -1;
        const double diffuse = std::max(0.0, Dot(n, light_));
        // k runs from 0.32 in shadow to 1.10 in full light, so a lit face can be slightly brighter
        // than its base colour; the clamp catches that and the glint.
        const double k = 0.32 + 0.78 * diffuse;
        const Vec3 reflected = n * (2 * Dot(n, light_)) - light_;
        // The glint adds the same amount to every channel, which whitens the colour; gloss 0
        // removes it. Example: a cell channel of 28 in full light with no glint gives 28 * 1.10 =
        // 30.8, stored as 30.
        const double specular = gloss * std::pow(std::max(0.0, Dot(reflected, toViewer_)), 12);
        auto channel = [&](int c) {
            return std::clamp(static_cast<int>(c * k + 255 * specular), 0, 255);
        };
        return QColor(channel(base.red()), channel(base.green()), channel(base.blue()));
    }

    double Scale() const { return scale_; }

private:
    QPointF centre_;
    double scale_ = 1;
    Vec3 toViewer_, right_, up_, light_;
};

// Deterministic pseudo-random numbers so that every run draws the same stars.
class Lcg {
public:
    // Each call advances the state once, so every value depends only on how many numbers were
    // drawn before it.
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 0x5eed2017u;
};

const QColor kAluminium(178, 180, 186);
const QColor kRail(120, 122, 128);
const QColor kCell(28, 46, 112);
const QColor kPanelBoard(40, 70, 52);
const QColor kPatch(196, 160, 72);

// With withEarth false, only the dark sky gradient is drawn, which gives the icon its plain
// background.
void DrawSpace(QPainter& p, int w, int h, bool withEarth) {
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(4, 6, 14));
    sky.setColorAt(1, QColor(14, 20, 40));
    p.fillRect(QRectF(0, 0, w, h), sky);
    if (!withEarth)
        return;

    // A fresh generator is made on each call, so stars and clouds come out the same every run. The
    // clouds continue the stars' sequence, so changing the star loop also moves every cloud.
    Lcg rng;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        // Stars keep to the upper 80 percent of the height. Multiplying two draws for r makes
        // small stars far more common than large ones.
        const double x = rng.Next() * w, y = rng.Next() * h * 0.8;
        const double r = 0.25 + 0.55 * rng.Next() * rng.Next();
        p.setBrush(QColor(255, 255, 255, 90 + static_cast<int>(165 * rng.Next())));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // The Earth's limb crosses the lower part of the picture, with a thin
    // glowing layer of air above it.
    const double earthRadius = w * 2.2;
    // The centre lies one radius below the picture's middle, so the top of the disc reaches half
    // the height at x = 0.95 w. With a radius of 2.2 widths, the limb curves only gently across
    // the frame.
    const QPointF earthCentre(w * 0.95, h * 0.5 + earthRadius);
    const double airRadius = earthRadius + h * 0.06;
    QRadialGradient air(earthCentre, airRadius);
    // The glow starts just inside the limb. The ocean drawn next covers everything inside, leaving
    // a band of air that fades out 0.06 of the height above the surface.
    air.setColorAt(earthRadius / airRadius - 0.002, QColor(170, 205, 255, 230));
    air.setColorAt(1.0, QColor(60, 90, 170, 0));
    p.setBrush(air);
    p.drawEllipse(earthCentre, airRadius, airRadius);

    QRadialGradient ocean(earthCentre, earthRadius);
    ocean.setColorAt(0.0, QColor(10, 25, 60));
    ocean.setColorAt(0.93, QColor(30, 70, 135));
    ocean.setColorAt(1.0, QColor(110, 160, 225));
    p.setBrush(ocean);
    p.drawEllipse(earthCentre, earthRadius, earthRadius);

    // Cloud streaks, flattened towards the limb, clipped to the disc.
    QPainterPath disc;
    disc.addEllipse(earthCentre, earthRadius, earthRadius);
    p.save();
    p.setClipPath(disc);
    // Cloud centres start at 0.45 of the height, partly above the limb, and the clip drops
    // whatever falls outside the disc. ry shrinks with y / h, so the streaks near the top, towards
    // the limb, are flatter.
    for (int i = 0; i < 420; ++i) {
        const double x = rng.Next() * w;
        const double y = h * 0.45 + rng.Next() * h * 0.6;
        const double rx = w * (0.015 + 0.06 * rng.Next());
        const double ry = rx * (0.04 + 0.1 * rng.Next()) * (y / h);
        p.setBrush(QColor(235, 240, 250, 14 + static_cast<int>(36 * rng.Next())));
        p.drawEllipse(QPointF(x, y), rx, ry);
    }
    // Removes the clip, so later drawing is not confined to the Earth.
    p.restore();
}

// Splits area into cols x rows equal cells, each inset by gap model units on every side so that
// dark seams show between them. fingers adds three contact lines per cell and is set only for the
// full scene.
void DrawCellGrid(QPainter& p, const Camera& cam, const Quad& area, int cols, int rows, double gap,
                  bool fingers) {
    const Vec3 n = area.Normal();
    // One shade serves every cell, since all cells share the area's normal.
    const QColor cell = cam.Shade(kCell, n, 0.55);
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            const Quad c{area.At(double(i) / cols, double(j) / rows), area.u * (1.0 / cols),
                         area.v * (1.0 / rows)};
            p.setPen(Qt::NoPen);
            p.setBrush(cell);
            p.drawPolygon(cam.ProjectInset(c, gap, gap));
            if (!fingers)
                continue;
            // Thin silver contact lines across each cell.
            QPen finger(cam.Shade(QColor(150, 160, 190), n), cam.Scale() * 0.006);
            p.setPen(finger);
            for (int f = 1; f < 4; ++f) {
                const double t = f / 4.0;
                p.drawLine(cam.Project(c.At(0.08, t)), cam.Project(c.At(0.92, t)));
            }
        }
    }
}

// The body is a box 1 wide, 1 deep and 2 tall, centred on the origin. Only faces turned to the
// viewer are drawn. Each gets a dark rail outline, an aluminium panel inset by the rail width, and
// then cells or, on the top face, the antenna patch.
void DrawBody(QPainter& p, const Camera& cam, bool fine) {
    const double h = 1.0, half = 0.5;
    // The six faces of a 2U body, normals pointing outwards.
    const std::array<Quad, 6> faces{{
        {{half, -half, -h}, {0, 1, 0}, {0, 0, 2 * h}},  // +x
        {{-half, half, -h}, {0, -1, 0}, {0, 0, 2 * h}}, // -x
        {{-half, -half, -h}, {1, 0, 0}, {0, 0, 2 * h}}, // -y
        {{half, half, -h}, {-1, 0, 0}, {0, 0, 2 * h}},  // +y
        {{-half, -half, h}, {1, 0, 0}, {0, 1, 0}},      // +z
        {{-half, half, -h}, {1, 0, 0}, {0, -1, 0}},     // -z
    }};
    const double rail = 0.07;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Quad& f = faces[i];
        if (!cam.FacesViewer(f))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(cam.Shade(kRail, f.Normal()));
        p.drawPolygon(cam.Outline(f));
        p.setBrush(cam.Shade(kAluminium, f.Normal()));
        p.drawPolygon(cam.ProjectInset(f, rail, rail));
        // The first four faces are the sides. Index 5, the bottom, gets only the rail and the
        // panel.
        if (i < 4) {
            // Side faces: u is 1 long, v is 2 long; two cells inside the rails.
            const Quad cells{f.At(rail, rail / 2), f.u * (1 - 2 * rail), f.v * (1 - rail)};
            DrawCellGrid(p, cam, cells, 1, 2, 0.04, fine);
        } else if (i == 4) {
            // Patch antenna and a sun sensor on the top face.
            const Quad patch{f.At(0.22, 0.22), f.u * 0.56, f.v * 0.56};
            p.setPen(Qt::NoPen);
            p.setBrush(cam.Shade(kPatch, f.Normal(), 0.3));
            p.drawPolygon(cam.Outline(patch));
            p.setBrush(cam.Shade(QColor(60, 60, 64), f.Normal()));
            p.drawPolygon(cam.Outline(Quad{f.At(0.45, 0.45), f.u * 0.1, f.v * 0.1}));
        }
    }
}

// side is -1 or 1 and picks the wing. Both quads run with u towards +x and v towards +z, so each
// wing's normal is -y whichever side it is on. For side -1 the corner is at x = -2.7, and u spans
// 2.12 back to the hinge.
void DrawWing(QPainter& p, const Camera& cam, double side, bool fine) {
    // A deployed wing in the plane y = 0, hinged at the body's side face.
    const double x0 = side * 0.58, x1 = side * 2.7;
    const Quad wing = side > 0 ? Quad{{x0, 0, -0.92}, {x1 - x0, 0, 0}, {0, 0, 1.84}}
                               : Quad{{x1, 0, -0.92}, {x0 - x1, 0, 0}, {0, 0, 1.84}};
    // Hinge yoke from the body to the wing.
    p.setPen(QPen(cam.Shade(kRail, {0, -1, 0}), cam.Scale() * 0.05, Qt::SolidLine, Qt::FlatCap));
    // Two struts at z = ±0.55 bridge the gap from the body face at x = ±0.5 to the wing edge at
    // ±0.58.
    for (double z : {-0.55, 0.55})
        p.drawLine(cam.Project({side * 0.5, 0, z}), cam.Project({x0, 0, z}));

    p.setPen(Qt::NoPen);
    // Solar cells on the side that faces -y, the bare board on the other.
    const bool cellSide = cam.FacesViewer(Quad{wing.origin, {1, 0, 0}, {0, 0, 1}});
    // Seen from the back, the wing shows bare board with no cells.
    const QColor frame = cellSide ? kRail : kPanelBoard;
    p.setBrush(cam.Shade(frame, wing.Normal()));
    p.drawPolygon(cam.Outline(wing));
    if (cellSide)
        DrawCellGrid(p, cam, wing, 4, 3, 0.035, fine);
}

// Bases sit near the corners of the top face at z = 1; each tip reaches 0.55 further out along
// both x and y and 1.05 up. OutlinePoints uses the same tips, so the two stay in step.
Vec3 AntennaBase(double sx, double sy) {
    return {sx * 0.42, sy * 0.42, 1.0};
}
Vec3 AntennaTip(double sx, double sy) {
    return AntennaBase(sx, sy) + Vec3{sx * 0.55, sy * 0.55, 1.05};
}

// width is in output pixels, because the painter is already scaled for supersampling.
void DrawAntennas(QPainter& p, const Camera& cam, double width) {
    QPen pen(cam.Shade(QColor(225, 225, 220), {0, -1, 1}), width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    for (double sx : {-1.0, 1.0}) {
        for (double sy : {-1.0, 1.0})
            p.drawLine(cam.Project(AntennaBase(sx, sy)), cam.Project(AntennaTip(sx, sy)));
    }
}

// The points that bound the satellite: wing corners, body corners and
// antenna tips.
std::vector<Vec3> OutlinePoints() {
    // Collects 16 points: four wing corners, four antenna tips and eight body corners. These
    // repeat the sizes used in DrawWing and DrawBody; any part drawn beyond them could reach past
    // the fitted frame.
    std::vector<Vec3> points;
    for (double s : {-1.0, 1.0}) {
        for (double t : {-1.0, 1.0}) {
            points.push_back({s * 2.7, 0, t * 0.92});
            points.push_back(AntennaTip(s, t));
            for (double z : {-1.0, 1.0})
                points.push_back({s * 0.5, t * 0.5, z});
        }
    }
    return points;
}

void DrawSatellite(QPainter& p, const Camera& cam, bool fine, double antennaWidth) {
    // Painter's order: the far wing, the body, the near wing, the antennas.
    std::vector<double> sides{-1.0, 1.0};
    // Sorting by the depth of a point at x = ±1.6 on each wing puts the farther wing first, so the
    // nearer wing is painted over the body.
    std::sort(sides.begin(), sides.end(), [&](double a, double b) {
        return cam.Depth({a * 1.6, 0, 0}) < cam.Depth({b * 1.6, 0, 0});
    });
    DrawWing(p, cam, sides[0], fine);
    DrawBody(p, cam, fine);
    DrawWing(p, cam, sides[1], fine);
    // Antennas come last, so they are painted over everything else.
    DrawAntennas(p, cam, antennaWidth);
}

} // namespace

// The scene is drawn ss times larger and then scaled down, which smooths the edges. The small icon
// gets the larger factor of 8.
QImage RenderSatelliteScene(int width, int height, SceneDetail detail) {
    const int ss = detail == SceneDetail::Icon ? 8 : 4;
    QImage big(width * ss, height * ss, QImage::Format_RGB32);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        // With the painter scaled, all drawing code works in output pixels. A 300 x 207 picture is
        // painted on a 1200 x 828 image.
        p.scale(ss, ss);
        const bool full = detail == SceneDetail::Full;
        DrawSpace(p, width, height, full);
        Camera cam;
        // The icon uses a thinner margin, 3 percent of each side, so the satellite fills more of
        // it.
        const double margin = full ? 0.06 : 0.03;
        cam.Fit(OutlinePoints(), QRectF(width * margin, height * margin, width * (1 - 2 * margin),
                                        height * (1 - 2 * margin)));
        // Antenna pens are 1.1 and 1.6 output pixels wide; the icon's are bolder for its smaller
        // picture.
        DrawSatellite(p, cam, full, full ? 1.1 : 1.6);
    }
    // The painter ends with the block above, so drawing is complete before scaling. RGB888 drops
    // the unused alpha byte.
    return big.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

} // namespace kestivo::art
