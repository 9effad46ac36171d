// The surface plot dialog, its OpenGL plot and its render and lighting pages.
#include "analysis/widgets/SurfaceDlg.h"

#include "analysis/AnalysisLog.h"
#include "analysis/SurfacePlotGlyphs.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The position of a character here is its slot in m_glyphs: BuildGlyphTextures fills the slots in
// this order and DrawLabel looks them up through GlyphIndex. A new label character needs an entry
// here and a slot in m_glyphs.
const char GlyphOrder[] = "0123456789XYZ";

int GlyphIndex(char c)
{
    const char* at = std::strchr(GlyphOrder, c);
    // strchr also finds the terminating zero, so the test on c keeps '\0' from yielding an index
    // past the last glyph. '7' gives 7, 'Y' gives 11, and a character not in the list gives -1.
    return at && c ? int(at - GlyphOrder) : -1;
}

// A missing setting reads as 0, so the light and the axes are off until the user turns them on.
int32_t ProfileDword(const char* name)
{
    return ImageProfileInt(QStringLiteral("3DDlg"), QLatin1String(name), 0);
}

} // namespace

// The image must not be null, since ResetView reads its header at once, and paints read it again
// later. The statistics are computed only here, so they do not follow later changes to the pixels.
C3DSurface::C3DSurface(const PackedDib* image, QWidget* parent)
    : QOpenGLWidget(parent), m_image(image), m_stats(ComputeSurfaceStats(image))
{
    setMinimumSize(400, 400);
    ResetView();
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        // Frames requested through plain update(), such as pans and zooms, start no timer and are
        // not logged.
        if (!m_redrawTimer.isValid())
            return;
        qCDebug(lcAnalysis, "surface redraw %.1f ms (%d x %d, steps %d x %d, drawing %.1f ms)",
                m_redrawTimer.nsecsElapsed() / 1e6, m_image->header.biWidth,
                std::abs(m_image->header.biHeight), m_state.columnStep, m_state.rowStep,
                m_lastFrameMs);
        // Makes the next Redraw start a new measurement.
        m_redrawTimer.invalidate();
    });
}

// Repaints and measures the time until the frame is swapped. When several calls come before one
// swap, the first start time is kept, so the figure covers the whole wait.
void C3DSurface::Redraw()
{
    if (!m_redrawTimer.isValid())
        m_redrawTimer.start();
    update();
}

C3DSurface::~C3DSurface()
{
    // Textures belong to the OpenGL context, which must be current while they are deleted. Without
    // a first successful paint there is nothing to free.
    if (m_glyphsBuilt && m_gl) {
        makeCurrent();
        m_gl->glDeleteTextures(GLsizei(m_glyphs.size()), m_glyphs.data());
        doneCurrent();
    }
}

// Resets only the plot's state; the dialog's controls are brought into line separately by
// C3DDlg::OnReset.
void C3DSurface::ResetView()
{
    m_state = ResetSurfaceState(m_image->header.biWidth, std::abs(m_image->header.biHeight),
                                m_stats.maxLuminance);
    update();
}

void C3DSurface::initializeGL()
{
    // The result is null when the context does not offer the OpenGL 1.1 functions. paintGL then
    // returns at once and the plot stays unpainted.
    m_gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context());
    if (m_gl)
        m_gl->initializeOpenGLFunctions();
}

// Uploads one luminance texture per character of GlyphOrder. It needs a current context, so
// paintGL calls it on its first run.
void C3DSurface::BuildGlyphTextures()
{
    m_gl->glGenTextures(GLsizei(m_glyphs.size()), m_glyphs.data());
    for (int i = 0; GlyphOrder[i]; ++i) {
        m_gl->glBindTexture(GL_TEXTURE_2D, m_glyphs[size_t(i)]);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The rows are uploaded without padding. With the default alignment of 4, widths that are
        // not a multiple of four would be read skewed.
        m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const QImage box = SurfacePlotGlyphImage(char16_t(GlyphOrder[i]));
        // A character without an image is passed over, but i still advances, so the later slots
        // stay in step with GlyphOrder.
        if (box.isNull())
            continue;
        // QImage pads its scan lines to four bytes, so the rows are copied into a tight buffer. An
        // 8-bit image 13 pixels wide has lines of 16 bytes, of which 13 are copied.
        std::vector<uint8_t> bytes(size_t(box.width()) * size_t(box.height()));
        for (int y = 0; y < box.height(); ++y)
            std::memcpy(bytes.data() + size_t(y) * size_t(box.width()), box.constScanLine(y),
                        size_t(box.width()));
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, box.width(), box.height(), 0,
                           GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes.data());
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_glyphsBuilt = true;
}

// Draws text as textured quads in the plane z of the current matrix, starting at x on the baseline
// y; sx and sy scale the glyph measures. Characters without a texture slot or glyph are skipped
// and do not move the pen. Blending and texturing are off on return, whatever they were before.
void C3DSurface::DrawLabel(const char* text, float x, float y, float z, float sx, float sy,
                           float grey)
{
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glEnable(GL_BLEND);
    // The glyph darkens what lies behind it by its ink (grey: the darkest the label gets), so
    // the labels read as dark text on the light background and on the rulers alike.
    m_gl->glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    for (const char* c = text; *c; ++c) {
        const int i = GlyphIndex(*c);
        const SurfacePlotGlyph* g = FindSurfacePlotGlyph(char16_t(*c));
        if (i < 0 || !g)
            continue;
        m_gl->glBindTexture(GL_TEXTURE_2D, m_glyphs[size_t(i)]);
        const float x0 = x + g->left * sx, x1 = x0 + g->width * sx;
        const float y0 = y - (g->height - g->line) * sy, y1 = y0 + g->height * sy;
        // The colour scales the glyph's ink before blending. With grey 0.1, full ink gives 0.9 and
        // leaves 0.1 of a white background; no ink leaves the background as it was.
        m_gl->glColor3f(1 - grey, 1 - grey, 1 - grey);
        m_gl->glBegin(GL_QUADS);
        // The first row uploaded is the top of the glyph image, so texture coordinate 0 goes with
        // the upper edge y1.
        m_gl->glTexCoord2f(0, 0);
        m_gl->glVertex3f(x0, y1, z);
        m_gl->glTexCoord2f(0, 1);
        m_gl->glVertex3f(x0, y0, z);
        m_gl->glTexCoord2f(1, 1);
        m_gl->glVertex3f(x1, y0, z);
        m_gl->glTexCoord2f(1, 0);
        m_gl->glVertex3f(x1, y1, z);
        m_gl->glEnd();
        // A position of 1280 moves the pen by 20 * 0.8 = 16 units at sx 1. The centring in
        // DrawAxes adds up the same expression, so the two must be changed together.
        x += float(g->position / 64) * sx * 0.8f;
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_BLEND);
    m_gl->glDisable(GL_TEXTURE_2D);
}

// Draws the three rulers inside the model matrix set up by paintGL, so lengths are in image pixels
// along x and z and in luminance steps along y. It changes line width, blending and polygon mode,
// which paintGL has to set again for the mesh.
void C3DSurface::DrawAxes()
{
    const int32_t w = m_image->header.biWidth, h = std::abs(m_image->header.biHeight);
    const int32_t T = SurfaceAxisUnit(w, h);
    // The two floor rulers lean with the tilt to stay readable: a tilt of -10 gives 30 degrees, a
    // tilt of -90 gives 60.
    const float a = 26.25f - m_state.tilt * 0.375f;
    const float g1 = 0.46875f, g2 = 0.90625f;
    // The labels scale with the ruler unit, dark and a third of T high, below each ruler.
    const float ls = SurfaceLabelScale(T);
    // The ruler face ends at -14, so the text has to sit below that, further down the larger it
    // is. A label scale of 0.5 puts the baseline at -32.
    const float baseline = -16 - 32 * ls;
    const float ink = 0.1f;
    // Returns the start position that puts the middle of the text at x: a text 30 units wide
    // centred on 100 starts at 85.
    const auto centred = [ls](const QByteArray& text, float x) {
        float advance = 0;
        for (const char c : text)
            if (const SurfacePlotGlyph* g = FindSurfacePlotGlyph(char16_t(c)))
                advance += float(g->position / 64) * ls * 0.8f;
        return x - advance / 2;
    };
    m_gl->glEnable(GL_LINE_SMOOTH);
    m_gl->glEnable(GL_POLYGON_SMOOTH);
    m_gl->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    m_gl->glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    m_gl->glEnable(GL_BLEND);
    m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The rulers stay solid even when the mesh is shown as a wire frame; paintGL sets the mesh's
    // own mode afterwards.
    m_gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    m_gl->glPushMatrix();
    // The mesh puts row r at z = -r, so -h lies just beyond the last row, and the rulers start
    // from that edge.
    m_gl->glTranslatef(0, 0, float(-h));
    // Draws one floor ruler along the local x axis: a strip 14 units deep, ticks 14, 7 and 3 deep,
    // then the name and the numbers. The caller places and turns it through the matrix, so the
    // same code serves X and Z.
    auto ruler = [&](int32_t length, const char* name) {
        m_gl->glColor3f(g1, g1, g1);
        m_gl->glBegin(GL_QUADS);
        m_gl->glVertex3f(0, 0, 0);
        m_gl->glVertex3f(float(length), 0, 0);
        m_gl->glVertex3f(float(length), -14, 0);
        m_gl->glVertex3f(0, -14, 0);
        m_gl->glEnd();
        m_gl->glLineWidth(3);
        m_gl->glColor3f(g2, g2, g2);
        const RulerTicks t = SurfaceRulerTicks(length, T);
        m_gl->glBegin(GL_LINES);
        for (int32_t x : t.major)
            m_gl->glVertex3f(float(x), 0, 0), m_gl->glVertex3f(float(x), -14, 0);
        for (int32_t x : t.half)
            m_gl->glVertex3f(float(x), 0, 0), m_gl->glVertex3f(float(x), -7, 0);
        for (int32_t x : t.minor)
            m_gl->glVertex3f(float(x), 0, 0), m_gl->glVertex3f(float(x), -3, 0);
        m_gl->glEnd();
        DrawLabel(name, 0.3f * T, baseline, 0, ls, ls, ink);
        for (int32_t x : t.numbers) {
            const QByteArray text = QByteArray::number(x);
            DrawLabel(text.constData(), centred(text, float(x)), baseline, 0, ls, ls, ink);
        }
    };
    m_gl->glPushMatrix();
    m_gl->glRotatef(a, 1, 0, 0);
    ruler(w, "X");
    m_gl->glPopMatrix();
    m_gl->glPushMatrix();
    m_gl->glTranslatef(float(w), 0, 0);
    // Turns local x into +z, so this ruler starts at the right end of the X ruler and runs from z
    // = -h to z = 0.
    m_gl->glRotatef(-90, 0, 1, 0);
    m_gl->glRotatef(a, 1, 0, 0);
    ruler(h, "Z");
    m_gl->glPopMatrix();
    // The luminance ruler at the far left corner, always 0..255.
    const int32_t T4 = T / 4, T8 = T4 / 2, T16 = T8 / 2;
    m_gl->glPushMatrix();
    // Turns local x into height and local y into -x. The strip then stands upright and extends to
    // the left, away from the surface, and a tick at 100 sits at height 100 under the mesh's own y
    // scale.
    m_gl->glRotatef(90, 0, 0, 1);
    m_gl->glRotatef(20, 1, 0, 0);
    m_gl->glColor3f(g1, g1, g1);
    m_gl->glBegin(GL_QUADS);
    m_gl->glVertex3f(0, 0, 0);
    m_gl->glVertex3f(255, 0, 0);
    m_gl->glVertex3f(255, float(T4), 0);
    m_gl->glVertex3f(0, float(T4), 0);
    m_gl->glEnd();
    m_gl->glLineWidth(3);
    m_gl->glColor3f(g2, g2, g2);
    m_gl->glBegin(GL_LINES);
    // Full ticks fall on 0, 50 up to 250, half ticks on 25, 75 up to 225, and short ticks on the
    // remaining multiples of 5. With T = 64 they are 16, 8 and 4 units long.
    for (int y = 0; y < 255; y += 50)
        m_gl->glVertex3f(float(y), 0, 0), m_gl->glVertex3f(float(y), float(T4), 0);
    for (int y = 25; y < 255; y += 50)
        m_gl->glVertex3f(float(y), 0, 0), m_gl->glVertex3f(float(y), float(T8), 0);
    // Multiples of 25 already carry a longer tick and are left out.
    for (int y = 5; y < 255; y += 5)
        if (y % 25)
            m_gl->glVertex3f(float(y), 0, 0), m_gl->glVertex3f(float(y), float(T16), 0);
    m_gl->glEnd();
    // The labels start 2 units beyond the outer edge of the strip, which ends at T4.
    DrawLabel("Y", 0, float(T4 + 2), 0, ls, ls, ink);
    DrawLabel("100", centred("100", 100), float(T4 + 2), 0, ls, ls, ink);
    DrawLabel("200", centred("200", 200), float(T4 + 2), 0, ls, ls, ink);
    m_gl->glPopMatrix();
    m_gl->glPopMatrix();
    // Smoothing and blending are meant for the rulers only; left on, they would also change how
    // the mesh is drawn.
    m_gl->glDisable(GL_LINE_SMOOTH);
    m_gl->glDisable(GL_POLYGON_SMOOTH);
    m_gl->glDisable(GL_BLEND);
}

// Emits one mesh point between glBegin and glEnd. The colour is set first because glVertex takes
// the current colour. A null normal means unlit, and outside true colour the normal is not used at
// all.
void C3DSurface::Vertex(const SurfaceGrid& g, size_t i, int32_t x, int32_t row, const Vec3* normal)
{
    const auto& c = g.colour[i];
    const float height = g.height[i];
    if (m_state.trueColour) {
        const Vec3 base{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
        // The shading result is a factor per channel; 1, 1, 1 leaves the pixel's own colour
        // unchanged.
        const Vec3 f = normal ? ShadeVertex(m_state, {float(x), height, float(-row)}, *normal, base)
                              : Vec3{1, 1, 1};
        m_gl->glColor3f(base.x * f.x, base.y * f.y, base.z * f.z);
    } else {
        const Vec3 p = SurfacePaletteColour(c[0], c[1], c[2]);
        m_gl->glColor3f(p.x, p.y, p.z);
    }
    // Later rows lie further along -z. The height loses its fraction here, so 127.6 is drawn at
    // 127, while the shading above used the full value.
    m_gl->glVertex3i(x, int(height), -row);
}

// Samples the image anew on each paint, so changed steps take effect without any cache to clear.
// The cost of a frame therefore depends on the image size and the two steps.
void C3DSurface::DrawMesh()
{
    const SurfaceGrid g = SampleSurface(m_image, m_state.rowStep, m_state.columnStep);
    if (g.columns == 0 || g.rows == 0)
        return;
    const int32_t w = m_image->header.biWidth, h = std::abs(m_image->header.biHeight);
    const int32_t S = m_state.rowStep, D = m_state.columnStep;
    std::vector<Vec3> normals;
    // The normals are computed to suit the way the points are joined, and only when the light is
    // on. An empty vector tells the vertex lambda below to draw unlit.
    if (m_state.light)
        normals = m_state.mode == SurfaceLines       ? LineNormals(m_image, g)
                  : m_state.mode == SurfaceTriangles ? TriangleNormals(m_image, g)
                                                     : QuadNormals(m_image, g);
    // Grid values are stored row by row: with 5 columns, column 2 of row 3 is at 3 * 5 + 2 = 17.
    // The normals are looked up with the same index as the heights and colours.
    auto at = [&](int32_t gc, int32_t gr) { return size_t(gr) * size_t(g.columns) + size_t(gc); };
    auto vertex = [&](int32_t gc, int32_t gr) {
        const size_t i = at(gc, gr);
        Vertex(g, i, g.x[size_t(gc)], g.r[size_t(gr)], normals.empty() ? nullptr : &normals[i]);
    };
    // Each grid row becomes its own strip, so no line joins one row to the next.
    if (m_state.mode == SurfaceLines) {
        for (int32_t gr = 0; gr < g.rows; ++gr) {
            m_gl->glBegin(GL_LINE_STRIP);
            for (int32_t gc = 0; gc < g.columns; ++gc)
                vertex(gc, gr);
            m_gl->glEnd();
        }
        return;
    }
    // An unknown mode draws nothing, instead of falling through to the triangle branch.
    if (m_state.mode != SurfaceQuads && m_state.mode != SurfaceTriangles)
        return;
    m_gl->glBegin(m_state.mode == SurfaceQuads ? GL_QUADS : GL_TRIANGLES);
    // A cell needs a next row and column in the grid, and that neighbour must lie a full step
    // further inside the image. With w = 100 and D = 3 a cell starting at x = 96 is drawn, as 99 <
    // 100; one starting at 97 is not.
    for (int32_t gr = 0; gr + 1 < g.rows && g.r[size_t(gr)] + S < h; ++gr)
        for (int32_t gc = 0; gc + 1 < g.columns && g.x[size_t(gc)] + D < w; ++gc) {
            if (m_state.mode == SurfaceQuads) {
                // GL_QUADS expects the corners in order around the cell; row by row order would
                // give a crossed shape.
                vertex(gc, gr), vertex(gc + 1, gr), vertex(gc + 1, gr + 1), vertex(gc, gr + 1);
            } else {
                // The cell is split along the diagonal from its next column to its next row. The
                // two triangles wind in opposite directions, so enabling face culling would drop
                // half of them.
                vertex(gc, gr), vertex(gc + 1, gr), vertex(gc, gr + 1);
                vertex(gc + 1, gr), vertex(gc, gr + 1), vertex(gc + 1, gr + 1);
            }
        }
    m_gl->glEnd();
}

// Paints a whole frame: first-paint angles, glyph textures, viewport, matrices, then axes and
// mesh. The axes come before the mesh because both set the polygon mode and line width to their
// own needs.
void C3DSurface::paintGL()
{
    if (!m_gl)
        return;
    QElapsedTimer timer;
    timer.start();
    const int32_t w = m_image->header.biWidth, h = std::abs(m_image->header.biHeight);
    // Dividing by the image size makes the surface span about zoom units in x and in z, whatever
    // its pixel count: at zoom 1 a 1000 pixel width gives a scale of 0.001. The max avoids a
    // division by zero.
    const float sx = m_state.zoom / float(std::max(1, w));
    const float sz = m_state.zoom / float(std::max(1, h));
    const float sy = SurfaceHeightScale(m_state, m_stats);
    // The initial angles are added to the state, so the flag must be cleared at once or each paint
    // would turn the surface further. onRotated then lets the dialog's sliders show the result.
    if (m_state.firstPaint) {
        m_state.turn += SurfaceInitialTurn;
        m_state.tilt += SurfaceInitialTilt;
        m_state.firstPaint = false;
        if (onRotated)
            onRotated();
    }
    if (!m_glyphsBuilt)
        BuildGlyphTextures();
    // The preset values stand if the query writes nothing. The smaller of the two limits is used
    // for both directions.
    GLint limits[2] = {16384, 16384};
    m_gl->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);
    // Qt gives the widget size in logical pixels, but OpenGL needs device pixels: 400 at a ratio
    // of 1.5 becomes 600.
    const qreal dpr = devicePixelRatioF();
    m_viewport = ComputeSurfaceViewport(w, h, int(width() * dpr), int(height() * dpr),
                                        std::min(limits[0], limits[1]));
    m_gl->glViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    m_gl->glClearColor(1, 1, 1, 1);
    m_gl->glClearDepth(1);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With an identity projection there is no perspective, and whatever the model matrix moves
    // outside -1..1 is clipped.
    m_gl->glMatrixMode(GL_PROJECTION);
    m_gl->glLoadIdentity();
    m_gl->glMatrixMode(GL_MODELVIEW);
    m_gl->glLoadIdentity();
    m_gl->glPushMatrix();
    m_gl->glEnable(GL_DEPTH_TEST);
    // Matrix calls act on the points in reverse order: scale, centre, tilt, turn, then pan.
    // Panning last makes it follow the screen whatever the rotation. The y part is negated because
    // mouse y grows downwards.
    m_gl->glTranslatef(m_state.panX * 0.5f * sx, -m_state.panY * 0.5f * sz, 0);
    m_gl->glRotatef(m_state.turn, 0, 1, 0);
    m_gl->glRotatef(m_state.tilt, 1, 0, 0);
    // Brings the middle of the image and of its luminance range to the origin, so rotation turns
    // about the centre. With bytes from 20 to 220 the middle height is 120. The z shift is
    // positive because the rows run along -z.
    m_gl->glTranslatef(-float(w / 2) * sx, -float(m_stats.minByte + m_stats.maxByte) / 2 * sy,
                       float(h / 2) * sz);
    m_gl->glScalef(sx, sy, sz);
    m_gl->glLineWidth(1);
    const GLenum fill = m_state.polygonFill ? GL_FILL : GL_LINE;
    if (m_state.axis && m_glyphsBuilt) {
        DrawAxes();
        // DrawAxes leaves the line width at 3, which would thicken the lines of the mesh.
        m_gl->glLineWidth(1);
    }
    m_gl->glPolygonMode(GL_FRONT_AND_BACK, fill);
    DrawMesh();
    m_gl->glPopMatrix();
    m_gl->glFlush();
    // This is the time spent issuing the calls; the graphics driver may finish the drawing later.
    // The frameSwapped handler logs it beside the total.
    m_lastFrameMs = timer.nsecsElapsed() / 1e6;
}

void C3DSurface::mousePressEvent(QMouseEvent* e)
{
    // Movement is measured from here, so the first move event does not jump from where an earlier
    // drag ended.
    m_last = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        m_rotating = true;
    else if (e->button() == Qt::RightButton)
        m_panning = true;
}

void C3DSurface::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_rotating = false;
    else if (e->button() == Qt::RightButton)
        m_panning = false;
}

// Each move adds only the distance since the previous event, which is why m_last is updated each
// time. With both buttons held, rotation wins.
void C3DSurface::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (m_rotating) {
        DragRotate(m_state, m_last.x() - p.x(), m_last.y() - p.y());
        m_last = p;
        Redraw();
        // Keeps the dialog's sliders and labels in step with a rotation made by mouse.
        if (onRotated)
            onRotated();
    } else if (m_panning) {
        m_state.panX += p.x() - m_last.x();
        m_state.panY += p.y() - m_last.y();
        m_last = p;
        update();
    }
}

void C3DSurface::wheelEvent(QWheelEvent* e)
{
    // The wheel step is passed together with the widget width; the new zoom is kept in the state
    // and used by the next paint.
    WheelZoom(m_state, e->angleDelta().y(), width());
    update();
}

CRenderModeDlg::CRenderModeDlg(C3DDlg* dlg) : QWidget(dlg), m_dlg(dlg)
{
    setObjectName(QStringLiteral("IDD_RENDER_MODE"));
    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeLayout = new QGridLayout(modeBox);
    const char* names[3] = {"Line", "Quads", "Triangle"};
    // The loop index is stored as the mode itself, so the names must stay in the order of the
    // SurfaceLines, SurfaceQuads and SurfaceTriangles values.
    for (int m = 0; m < 3; ++m) {
        mode[m] = new QRadioButton(QString::fromLatin1(names[m]), modeBox);
        modeLayout->addWidget(mode[m], m, 0);
        connect(mode[m], &QRadioButton::clicked, this, [this, m] {
            SurfaceState& s = m_dlg->surface()->state();
            s.mode = m;
            polygon->setEnabled(m != SurfaceLines);
            // In line mode the fill is switched off in the state, but the box keeps its tick, so
            // going back to quads or triangles restores the earlier choice.
            s.polygonFill = m != SurfaceLines && polygon->isChecked();
            m_dlg->surface()->update();
        });
    }
    polygon = new QCheckBox(QStringLiteral("Polygon"), modeBox);
    trueColour = new QCheckBox(QStringLiteral("True Color"), modeBox);
    modeLayout->addWidget(polygon, 0, 1);
    modeLayout->addWidget(trueColour, 1, 1);
    connect(polygon, &QCheckBox::clicked, this, [this](bool on) {
        m_dlg->surface()->state().polygonFill = on;
        m_dlg->surface()->update();
    });
    connect(trueColour, &QCheckBox::clicked, this, &CRenderModeDlg::OnTrueColor);
    auto* slice = new QGroupBox(QStringLiteral("Slice"), this);
    auto* sliceLayout = new QGridLayout(slice);
    // Builds one step slider with its caption and value label. The columns flag chooses which step
    // it writes: the column step for Horizontal, the row step for Vertical.
    auto makeSlider = [&](const char* caption, int row, QSlider*& s, QLabel*& l, bool columns) {
        s = new QSlider(Qt::Horizontal, slice);
        // A minimum of 1 keeps a step of zero from reaching the sampling. The range is set before
        // the signal is connected, so this does not yet write to the state.
        s->setRange(1, 10);
        s->setTickInterval(2);
        s->setTickPosition(QSlider::TicksBelow);
        l = new QLabel(slice);
        sliceLayout->addWidget(new QLabel(QString::fromLatin1(caption), slice), row, 0);
        sliceLayout->addWidget(s, row, 1);
        sliceLayout->addWidget(l, row, 2);
        // s and l are captured as copies of the pointers, so they must be assigned before this
        // line.
        connect(s, &QSlider::valueChanged, this, [this, s, l, columns](int v) {
            SurfaceState& st = m_dlg->surface()->state();
            (columns ? st.columnStep : st.rowStep) = v;
            l->setText(QString::number(v));
            m_dlg->surface()->update();
        });
    };
    makeSlider("Horizontal", 0, horizontal, horizontalLabel, true);
    makeSlider("Vertical", 1, vertical, verticalLabel, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modeBox);
    layout->addWidget(slice);
    layout->addStretch(1);
}

// Copies the state into the controls, never the other way. The buttons and boxes are wired to
// clicked, which setChecked does not emit, so only the sliders need their signals blocked.
void CRenderModeDlg::SyncControls()
{
    const SurfaceState& s = m_dlg->surface()->state();
    trueColour->setChecked(s.trueColour);
    polygon->setChecked(s.polygonFill);
    if (s.mode >= 0 && s.mode <= 2)
        for (int m = 0; m < 3; ++m)
            mode[m]->setChecked(m == s.mode);
    const QSignalBlocker a(horizontal), b(vertical);
    horizontal->setValue(s.columnStep);
    vertical->setValue(s.rowStep);
    // The blocked sliders do not run the handler that updates the labels, so these are set by
    // hand.
    horizontalLabel->setText(QString::number(s.columnStep));
    verticalLabel->setText(QString::number(s.rowStep));
}

void CRenderModeDlg::OnTrueColor()
{
    SurfaceState& s = m_dlg->surface()->state();
    s.trueColour = trueColour->isChecked();
    CLightingDlg* light = m_dlg->lightingPage();
    light->enable->setEnabled(s.trueColour);
    if (!s.trueColour) {
        // The light needs true colour.
        light->enable->setChecked(false);
        // setChecked does not emit clicked, so OnEnableLight does not run and the state has to be
        // cleared here. The saved EnableLight setting therefore stays as it was.
        s.light = false;
        for (QSlider* slider : light->sliders)
            slider->setEnabled(false);
    }
    m_dlg->surface()->update();
}

CLightingDlg::CLightingDlg(C3DDlg* dlg) : QWidget(dlg), m_dlg(dlg)
{
    setObjectName(QStringLiteral("IDD_LIGHTING"));
    auto* params = new QGroupBox(QStringLiteral("Light Parameters"), this);
    auto* pl = new QGridLayout(params);
    enable = new QCheckBox(QStringLiteral("Enable Light"), params);
    pl->addWidget(enable, 0, 0, 1, 3);
    auto* position = new QGroupBox(QStringLiteral("Light Position"), this);
    auto* pp = new QGridLayout(position);
    const char* captions[6] = {"Ambient", "Specular", "Shininess", "X", "Y", "Z"};
    // Entries 0 to 2 are light parameters, 3 to 5 the position. The first group starts at row 1,
    // below the enable box: Ambient goes to row 1, while X goes to row 0 of its own group.
    for (int i = 0; i < 6; ++i) {
        QWidget* box = i < 3 ? params : position;
        QGridLayout* grid = i < 3 ? pl : pp;
        sliders[size_t(i)] = new QSlider(Qt::Horizontal, box);
        sliders[size_t(i)]->setTickPosition(QSlider::TicksBelow);
        labels[size_t(i)] = new QLabel(box);
        const int row = i < 3 ? i + 1 : i - 3;
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), box), row, 0);
        grid->addWidget(sliders[size_t(i)], row, 1);
        grid->addWidget(labels[size_t(i)], row, 2);
        connect(sliders[size_t(i)], &QSlider::valueChanged, this, [this, i](int v) {
            SurfaceState& s = m_dlg->surface()->state();
            QSlider* slider = sliders[size_t(i)];
            if (i < 3) {
                // The value is a fraction of the slider's range, which SyncControls sets from 0 to
                // 50 for Specular and 0 to 100 for the others. Specular at 25 thus gives 0.50.
                const float value = float(v) / float(slider->maximum() - slider->minimum());
                (i == 0 ? s.ambient : i == 1 ? s.specular : s.shininess) = value;
                labels[size_t(i)]->setText(FormatDecimal(value, 2));
            } else {
                (i == 3   ? s.lightPosition.x
                 : i == 4 ? s.lightPosition.y
                          : s.lightPosition.z) = float(v);
                labels[size_t(i)]->setText(QString::number(v));
            }
            m_dlg->surface()->update();
        });
    }
    connect(enable, &QCheckBox::clicked, this, &CLightingDlg::OnEnableLight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(params);
    layout->addWidget(position);
    layout->addStretch(1);
}

// Sets the ranges from the image and copies the state into the controls. It must run before the
// sliders are used, since the handlers divide by the range set here.
void CLightingDlg::SyncControls()
{
    C3DSurface* surface = m_dlg->surface();
    const SurfaceState& s = surface->state();
    const int32_t w = surface->image()->header.biWidth;
    const int32_t h = std::abs(surface->image()->header.biHeight);
    // The light can be raised to twice the greatest luminance: a maximum of 200 gives a range of 0
    // to 400.
    const int32_t lum2 = int32_t(2 * surface->stats().maxLuminance);
    // The factors 100, 50 and 100 must equal the slider maxima beside them, because the handlers
    // turn a position back into a fraction by dividing by the range.
    const struct {
        int max, tick, pos;
    } v[6] = {{100, 10, int(100 * s.ambient)},           {50, 5, int(50 * s.specular)},
              {100, 10, int(100 * s.shininess)},         {w, w / 10, int(s.lightPosition.x)},
              {lum2, lum2 / 10, int(s.lightPosition.y)}, {h, h / 10, int(s.lightPosition.z)}};
    for (size_t i = 0; i < 6; ++i) {
        // setRange can clamp the old value and emit valueChanged, which would write that clamped
        // value into the state.
        const QSignalBlocker block(sliders[i]);
        sliders[i]->setRange(0, v[i].max);
        sliders[i]->setTickInterval(v[i].tick);
        sliders[i]->setValue(v[i].pos);
        sliders[i]->setEnabled(s.light);
    }
    labels[0]->setText(FormatDecimal(s.ambient, 2));
    labels[1]->setText(FormatDecimal(s.specular, 2));
    labels[2]->setText(FormatDecimal(s.shininess, 2));
    for (size_t i = 3; i < 6; ++i)
        labels[i]->setText(QString::number(v[i].pos));
    enable->setChecked(s.light);
}

// Takes the light from the check box, saves it and enables the sliders to match. It runs on a
// click and once from the C3DDlg constructor.
void CLightingDlg::OnEnableLight()
{
    SurfaceState& s = m_dlg->surface()->state();
    s.light = enable->isChecked();
    ImageWriteProfileInt(QStringLiteral("3DDlg"), QStringLiteral("EnableLight"), s.light ? 1 : 0);
    for (QSlider* slider : sliders)
        slider->setEnabled(s.light);
    // Vertex uses the normals only in true colour, so turning on the light turns that on too.
    // Setting the box from code does not run OnTrueColor, hence the direct change to the state.
    if (s.light) {
        m_dlg->renderPage()->trueColour->setChecked(true);
        s.trueColour = true;
    }
    m_dlg->surface()->update();
}

// The surface is created before the two pages, whose handlers and SyncControls reach it through
// this dialog.
C3DDlg::C3DDlg(const PackedDib* image, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("3D Surface"));
    setObjectName(QStringLiteral("IDD_3DDLG"));
    m_surface = new C3DSurface(image, this);
    m_expand = new QPushButton(QStringLiteral(">>"), this);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* axisBox = new QGroupBox(QStringLiteral("Axis"), this);
    m_axis = new QCheckBox(QStringLiteral("Shown"), axisBox);
    (new QVBoxLayout(axisBox))->addWidget(m_axis);
    m_tilt = new QSlider(Qt::Horizontal, this);
    m_turn = new QSlider(Qt::Horizontal, this);
    m_tiltLabel = new QLabel(this);
    m_turnLabel = new QLabel(this);
    m_tabs = new QTabWidget(this);
    m_render = new CRenderModeDlg(this);
    m_lighting = new CLightingDlg(this);
    m_tabs->addTab(m_render, i18n_string(QStringLiteral("ids_3drender")));
    m_tabs->addTab(m_lighting, i18n_string(QStringLiteral("ids_3dlight")));

    auto* sliders = new QGridLayout;
    sliders->addWidget(new QLabel(QStringLiteral("X:"), this), 0, 0);
    sliders->addWidget(m_tilt, 0, 1);
    sliders->addWidget(m_tiltLabel, 0, 2);
    sliders->addWidget(new QLabel(QStringLiteral("Z:"), this), 1, 0);
    sliders->addWidget(m_turn, 1, 1);
    sliders->addWidget(m_turnLabel, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(axisBox);
    buttons->addLayout(sliders, 1);
    buttons->addWidget(reset);
    buttons->addWidget(m_expand);
    buttons->addWidget(close);
    auto* left = new QVBoxLayout;
    left->addWidget(m_surface, 1);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(m_tabs);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(reset, &QPushButton::clicked, this, &C3DDlg::OnReset);
    connect(m_expand, &QPushButton::clicked, this, &C3DDlg::OnToggleExpand);
    connect(m_axis, &QCheckBox::clicked, this, &C3DDlg::OnAxisShown);
    connect(m_turn, &QSlider::valueChanged, this, [this](int v) {
        m_surface->state().turn = float(v);
        m_turnLabel->setText(QString::number(v));
        m_surface->Redraw();
    });
    connect(m_tilt, &QSlider::valueChanged, this, [this](int v) {
        m_surface->state().tilt = float(v);
        m_tiltLabel->setText(QString::number(v));
        m_surface->Redraw();
    });
    // This is the way back from the plot to the sliders. Without the blockers a turn of 12.7 would
    // set the slider to 12, and its handler would write 12 back into the state, losing the
    // fraction of the drag.
    m_surface->onRotated = [this] {
        const QSignalBlocker a(m_turn), b(m_tilt);
        m_turn->setValue(int(m_surface->state().turn));
        m_tilt->setValue(int(m_surface->state().tilt));
        m_turnLabel->setText(QString::number(m_turn->value()));
        m_tiltLabel->setText(QString::number(m_tilt->value()));
    };

    SyncRotationControls();
    m_render->SyncControls();
    m_lighting->SyncControls();
    // The saved setting has to be applied after SyncControls, which sets the box from the state. A
    // stored value other than 1 counts as off.
    m_lighting->enable->setChecked(ProfileDword("EnableLight") == 1);
    // Called directly because setChecked does not emit clicked; it passes the restored choice on
    // to the state and the sliders.
    m_lighting->OnEnableLight();
    m_tabs->setVisible(false); // starts collapsed
    m_axis->setChecked(ProfileDword("Axis") == 1);
    OnAxisShown(m_axis->isChecked());
    resize(720, 620);
}

// Shows the initial angles on the sliders without touching the state, to which paintGL itself adds
// them on the first paint.
void C3DDlg::SyncRotationControls()
{
    // Without the blockers the ranges and values set here would be written into the state: a tilt
    // slider at 0 would be clamped to -10, and the first paint would add its initial tilt on top.
    const QSignalBlocker a(m_turn), b(m_tilt);
    m_tilt->setRange(-90, -10);
    m_tilt->setTickInterval(8);
    m_tilt->setTickPosition(QSlider::TicksBelow);
    m_tilt->setValue(int(SurfaceInitialTilt));
    m_turn->setRange(-90, 90);
    m_turn->setTickInterval(18);
    m_turn->setTickPosition(QSlider::TicksBelow);
    m_turn->setValue(int(SurfaceInitialTurn));
    m_tiltLabel->setText(QString::number(m_tilt->value()));
    m_turnLabel->setText(QString::number(m_turn->value()));
    m_axis->setChecked(m_surface->state().axis);
    m_tilt->setEnabled(true);
    m_turn->setEnabled(true);
}

void C3DDlg::OnReset()
{
    // The state must be reset first, as the calls below read it to fill the controls.
    m_surface->ResetView();
    SyncRotationControls();
    m_render->SyncControls();
    m_lighting->SyncControls();
}

void C3DDlg::OnToggleExpand()
{
    const bool expand = !m_tabs->isVisible();
    // The pages widen the dialog; the plot keeps its size.
    const int pages = m_tabs->sizeHint().width() + layout()->spacing();
    m_tabs->setVisible(expand);
    // The same amount is added and removed, so the plot width is kept: with 250 for the pages and
    // a spacing of 6, a width of 720 becomes 976 and returns to 720.
    resize(width() + (expand ? pages : -pages), height());
    m_expand->setText(expand ? QStringLiteral("<<") : QStringLiteral(">>"));
}

// Runs on a click and once from the constructor, and saves the choice each time. A reset changes
// the box through setChecked, so it does not come here and leaves the saved setting alone.
void C3DDlg::OnAxisShown(bool shown)
{
    m_surface->state().axis = shown;
    m_surface->update();
    ImageWriteProfileInt(QStringLiteral("3DDlg"), QStringLiteral("Axis"), shown ? 1 : 0);
}
