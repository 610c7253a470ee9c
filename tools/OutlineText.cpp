// Build-time helper: writes an SVG whose text is drawn as outlines, so that the program draws its
// artwork without looking up and loading a font for every run of text. Each text is laid out by
// the SVG renderer the program uses, alone, and its outlines take its place in the document.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Outline {
    QColor colour;
    QPainterPath path;
};

// Keeps every run of text the renderer draws, as outlines in the document's coordinates; draws
// nothing else.
class TextRecorder final : public QPaintEngine {
  public:
    TextRecorder()
        : QPaintEngine(PainterPaths | PrimitiveTransform | PatternTransform | PixmapTransform |
                       AlphaBlend | Antialiasing | BrushStroke | ConstantOpacity) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& changed) override {
        if (changed.state() & DirtyTransform) {
            m_transform = changed.transform();
        }
        if (changed.state() & DirtyBrush) {
            m_colour = changed.brush().color();
        }
    }
    // The painter hands text over as paths already laid out and shaped.
    void drawPath(const QPainterPath& path) override {
        m_outlines.push_back({m_colour, m_transform.map(path)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override { m_unshaped = true; }
    Type type() const override { return User; }

    const std::vector<Outline>& Outlines() const { return m_outlines; }
    bool Unshaped() const { return m_unshaped; }

  private:
    bool m_unshaped = false;
    QTransform m_transform;
    QColor m_colour;
    std::vector<Outline> m_outlines;
};

class RecordingDevice final : public QPaintDevice {
  public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const TextRecorder& Recorder() const { return m_engine; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        constexpr int kDpi = 96;
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return kDpi;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

  private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

QString PathData(const QPainterPath& path) {
    QString data;
    const auto number = [](qreal value) { return QString::number(value, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
            case QPainterPath::MoveToElement:
                data += QStringLiteral("M%1 %2").arg(number(element.x), number(element.y));
                break;
            case QPainterPath::LineToElement:
                data += QStringLiteral("L%1 %2").arg(number(element.x), number(element.y));
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                data += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                            .arg(number(element.x), number(element.y), number(c2.x), number(c2.y),
                                 number(end.x), number(end.y));
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
        }
    }
    return data;
}

bool IsContainer(QStringView name) {
    return name == u"svg" || name == u"g";
}

// With `only` set: the document with that one <text> alone (numbered from 0 in document order),
// its containers kept for the attributes they hand down. Without: the document with each <text>
// replaced by its outlines, in place. False where a text lies inside a transformed group, whose
// outlines (in the document's coordinates) would then be transformed twice.
bool Rewrite(const QByteArray& source, std::optional<int> only,
             const std::vector<std::vector<Outline>>& outlines, QIODevice& out, int& texts) {
    QXmlStreamReader in(source);
    in.setNamespaceProcessing(false);
    QXmlStreamWriter writer(&out);
    int depth = 0;
    int skipDepth = 0;  // inside an element that is left out: its depth
    int textDepth = 0;  // inside the text that is kept: its depth
    int transformed = 0;
    std::vector<bool> groupTransformed;
    texts = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            ++depth;
            if (skipDepth != 0) {
                continue;
            }
            if (textDepth != 0) {
                writer.writeCurrentToken(in);  // a run inside the text
                continue;
            }
            if (IsContainer(in.name())) {
                const bool moves = in.attributes().hasAttribute(QStringLiteral("transform"));
                groupTransformed.push_back(moves);
                transformed += moves ? 1 : 0;
                writer.writeCurrentToken(in);
                continue;
            }
            const bool text = in.name() == u"text";
            const int number = text ? texts++ : -1;
            if (text && transformed != 0) {
                return false;
            }
            if (only ? number == *only : !text) {
                textDepth = text ? depth : 0;
                writer.writeCurrentToken(in);
                continue;
            }
            skipDepth = depth;
            if (!only && text) {
                for (const Outline& outline : outlines.at(static_cast<std::size_t>(number))) {
                    writer.writeEmptyElement(QStringLiteral("path"));
                    writer.writeAttribute(QStringLiteral("fill"), outline.colour.name());
                    writer.writeAttribute(QStringLiteral("d"), PathData(outline.path));
                }
            }
        } else if (in.isEndElement()) {
            if (skipDepth != 0) {
                if (depth-- == skipDepth) {
                    skipDepth = 0;
                }
                continue;
            }
            if (depth == textDepth) {
                textDepth = 0;
            }
            if (textDepth == 0 && IsContainer(in.name())) {
                transformed -= groupTransformed.back() ? 1 : 0;
                groupTransformed.pop_back();
            }
            --depth;
            writer.writeCurrentToken(in);
        } else if (skipDepth == 0 && !in.isDTD()) {
            writer.writeCurrentToken(in);
        }
    }
    return !in.hasError();
}

// The outlines of the numbered text, drawn alone.
std::optional<std::vector<Outline>> OutlinesOf(const QByteArray& source, int number) {
    QByteArray alone;
    QBuffer buffer(&alone);
    buffer.open(QIODevice::WriteOnly);
    int texts = 0;
    QSvgRenderer renderer;
    if (!Rewrite(source, number, {}, buffer, texts) || !renderer.load(alone)) {
        return std::nullopt;
    }
    RecordingDevice device(renderer.viewBox().size());
    {
        QPainter painter(&device);
        renderer.render(&painter, renderer.viewBoxF());
    }
    if (device.Recorder().Unshaped()) {
        return std::nullopt;
    }
    return device.Recorder().Outlines();
}

}  // namespace

int main(int argc, char* argv[]) {
    constexpr int kArguments = 3;
    if (argc != kArguments) {
        std::fprintf(stderr, "usage: vorn-outline-text <in.svg> <out.svg>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vorn-outline-text: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray source = in.readAll();
    QBuffer counting;
    counting.open(QIODevice::WriteOnly);
    int texts = 0;
    if (!Rewrite(source, -1, {}, counting, texts)) {
        std::fprintf(stderr, "vorn-outline-text: %s has text in a transformed group\n", argv[1]);
        return 1;
    }
    std::vector<std::vector<Outline>> outlines;
    for (int number = 0; number < texts; ++number) {
        auto drawn = OutlinesOf(source, number);
        if (!drawn) {
            std::fprintf(stderr, "vorn-outline-text: cannot draw the text of %s\n", argv[1]);
            return 1;
        }
        outlines.push_back(std::move(*drawn));
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !Rewrite(source, std::nullopt, outlines, out, texts)) {
        std::fprintf(stderr, "vorn-outline-text: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
