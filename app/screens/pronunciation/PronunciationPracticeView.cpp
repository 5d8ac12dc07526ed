/*
 * Renders one pronunciation practice card: the target with its pitch-accent labels, a pitch graph
 * or a notice, listen and record controls, any recogniser error, and the scored result of the last
 * take. body creates the recogniser on first render and keeps it in State. It analyses the target
 * only when no notice is set, and attaches two onChange handlers that pass the recogniser's
 * recording flag and level into the take held in State. The take supplies the waveform levels and
 * the result that resultCard turns into a score ring, bars, mora chips and correction tips.
 * controls starts and stops takes on the same recogniser that body holds.
 */
#include "screens/pronunciation/PronunciationPracticeView.h"

#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "pronunciation/SpeechScorer.h"
#include "shell/components/FlowRow.h"
#include "shell/components/PitchGraphView.h"
#include "screens/pronunciation/WaveformView.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

// Grades s and a share matcha. The return after the switch only runs for a value outside the enum,
// and gives it the same colour as d.
const Color& PronunciationPracticeView::gradeColor(SpeechEvaluationResult::Grade grade) {
    using Grade = SpeechEvaluationResult::Grade;
    switch (grade) {
        case Grade::s: case Grade::a: return VLColor::matcha;
        case Grade::b: return VLColor::action;
        case Grade::c: return VLColor::ochre;
        case Grade::d: return VLColor::sakura;
    }
    return VLColor::sakura;
}

// Maps the four statuses one-to-one, using the same palette the grades use from b down. The
// trailing return catches any out-of-range value.
const Color& PronunciationPracticeView::statusColor(MoraScore::Status status) {
    switch (status) {
        case MoraScore::Status::perfect: return VLColor::matcha;
        case MoraScore::Status::good: return VLColor::action;
        case MoraScore::Status::warning: return VLColor::ochre;
        case MoraScore::Status::error: return VLColor::sakura;
    }
    return VLColor::sakura;
}

View PronunciationPracticeView::body(State& s) const {
    // The recogniser is made only when State has none, so every later render and both handlers
    // reuse the one object kept in State.
    if (!s.recognizer) {
        // Without the window's services (a gallery, a test) every take says the service is missing.
        const auto* services = environmentIf<JapaneseSpeechRecognizer::Services>();
        s.recognizer = JapaneseSpeechRecognizer::create(services ? *services : JapaneseSpeechRecognizer::Services{});
    }
    JapaneseSpeechRecognizer& recognizer = *s.recognizer;
    // A target that cannot be practised gets no verdict: an analysis of it would be made up.
    const std::optional<PitchAccentInfo> analysis =
        notice ? std::nullopt : std::optional(PitchAccent::analyze(kanji, kana, pitchNumber));
    // Read once per render and shown as an alert under the controls; nothing is drawn while it is
    // unset.
    const std::optional<std::string> error = recognizer.errorMessage();

    // Child order is header, graph or notice, controls, error, result. With no analysis and an own
    // text, the middle slot is empty because the notice appears under the text field in controls.
    // With no analysis and no own text, the notice label fills that slot.
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
               targetHeader(analysis ? &*analysis : nullptr),
               // What is wrong with an own text is told at its field, under the controls.
               analysis ? pitchGraph(*analysis) : customText ? View(EmptyView()) : noticeLabel(),
               controls(s),
               When(error.has_value(),
                    Text(error.value_or(""))
                        .font(VLType::caption)
                        .foregroundStyle(VLColor::sakura)
                        .accessibilityAddTraits(AccessibilityTraits::isAlert)
                        .accessibilityIdentifier("pron-error")),
               When(s.take.result().has_value(),
                    s.take.result() ? resultCard(*s.take.result()).accessibilityIdentifier("pron-result") : EmptyView()),
           })
        .padding(VLSpacing::md)
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card))
        // Each level the recogniser posts lands in a main-actor turn of its own, after which the host
        // renders: every change of value reaches these handlers. A take's end zeroes the level in the
        // turn that ends it; the level handler reads isRecording as it is then, so that zero is no bar.
        .onChange<bool>(recognizer.isRecording(), [&s, kana = kana](const bool&, const bool& now) {
            // The transcript and peak level are read from the held recogniser as they stand in the
            // turn the flag changes. The kana is copied into the capture, so the handler does not
            // read the member later.
            const JapaneseSpeechRecognizer& held = *s.recognizer;
            s.take.recordingChanged(now, kana, held.transcript(), held.peakLevel());
        })
        .onChange<double>(recognizer.level(), [&s](const double&, const double& now) {
            // The recording flag is passed as it is now, not as it was when the level arrived.
            s.take.levelChanged(now, s.recognizer->isRecording());
        });
}

// With no analysis there are no type labels or reading, only the text in the title font, or a dash
// when the kanji is empty.
View PronunciationPracticeView::targetHeader(const PitchAccentInfo* analysis) const {
    // A text that cannot be practised (the field says what is wrong with it) is shown whole, however
    // long: at a reading size, over as many lines as it takes, where the glyph's one line would cut it.
    if (!analysis)
        return Text(kanji.empty() ? "—" : kanji).font(VLType::title).foregroundStyle(VLColor::ink)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
            .accessibilityIdentifier("pron-kanji");
    // A phrase keeps to one line: the glyph shrinks in the room the labels leave. An own phrase may
    // run to its limit, which at a phone's width fits only across the whole card: the labels go under it.
    View glyph = Text(kanji.empty() ? "—" : kanji).font(VLType::glyph).foregroundStyle(VLColor::ink)
                     .lineLimit(1).minimumScaleFactor(0.3)
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                     .accessibilityIdentifier("pron-kanji");
    // An empty kana becomes a single space rather than nothing, so the reading line is still laid
    // out under the glyph.
    View reading = Text(kana.empty() ? " " : kana).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)
                       .accessibilityIdentifier("pron-kana");
    // The labels are right-aligned. The meaning line appears only when the meaning is non-empty
    // and may wrap, unlike the two type labels.
    View labels = VStack({.alignment = HAlign::trailing, .spacing = VLSpacing::xs}, {
        // The labels keep their one line; the glyph gives way.
        Text(analysis->typeLabelJp).font(VLType::caption).foregroundStyle(VLColor::seal).fixedSize().accessibilityIdentifier("pron-type-jp"),
        Text(analysis->typeLabelVi).font(VLType::micro).foregroundStyle(VLColor::inkSubtle).fixedSize().accessibilityIdentifier("pron-type-vi"),
        When(!meaning.empty(), Text(meaning).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
                                   .multilineTextAlignment(TextAlignment::trailing).accessibilityIdentifier("pron-meaning")),
    });
    // An own text puts the glyph alone across the card, with the reading on the left and the
    // labels on the right beneath it.
    if (customText)
        return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
            std::move(glyph),
            HStack({.alignment = VAlign::top, .spacing = VLSpacing::md}, {std::move(reading), Spacer(), std::move(labels)}),
        });
    // A stock target sets the glyph-and-reading column beside the labels, aligned on the first
    // text baseline.
    return HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::md}, {
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {std::move(glyph), std::move(reading)})
            // Fills the row as the spacer would, and lets the glyph shrink within it.
            .frame({.maxWidth = infinity, .alignment = Alignment::topLeading()}),
        std::move(labels),
    });
}

// The graph is fixed at 72 points high. The tip and the minimal-pair note below it each appear
// only when set.
View PronunciationPracticeView::pitchGraph(const PitchAccentInfo& analysis) const {
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        View(PitchGraphView{.info = analysis, .height = 72}).accessibilityIdentifier("pron-graph"),
        When(tip.has_value(), Text(tip.value_or("")).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("pron-tip")),
        When(analysis.pairNoteVi.has_value(), Label(analysis.pairNoteVi.value_or(""), "equal.circle")
                                                  .font(VLType::micro).foregroundStyle(VLColor::ochre).accessibilityIdentifier("pron-pair-note")),
    });
}

// The recording flag is read once per render and drives both the waveform's presence and the
// record button's icon, colour and label.
View PronunciationPracticeView::controls(State& s) const {
    JapaneseSpeechRecognizer& recognizer = *s.recognizer;
    const bool recording = recognizer.isRecording();
    // The voice may be absent from the environment; the listen button then does nothing when
    // tapped.
    JapaneseTTS* voice = environmentIf<JapaneseTTS>();
    // The spoken text is derived from the kanji and kana by PracticeTake::listenText, computed per
    // render and copied into the button's action.
    const std::string listen = PracticeTake::listenText(kanji, kana);
    return VStack({.alignment = HAlign::center, .spacing = VLSpacing::sm}, {
        When(recording, View(WaveformView{.levels = s.take.levels()}).frame({.height = 40, .maxWidth = infinity})
                            .accessibilityIdentifier("pron-waveform")),
        HStack({.alignment = VAlign::center, .spacing = VLSpacing::md}, {
            Button(Label("Nghe mẫu", "speaker.wave.2.fill"), [voice, listen] {
                // The listen button is disabled while a notice is set, so a target that cannot be
                // practised is never spoken.
                if (voice) voice->speak(listen, JapaneseTTS::kStandardRate);
            })
                .modifier(vlGlassButton())
                .disabled(notice.has_value())
                .accessibilityIdentifier("pron-listen"),
            Spacer(),
            Button(Image(recording ? "stop.circle.fill" : "mic.circle.fill")
                       .font(Font::system(52))
                       .foregroundStyle(recording ? VLColor::sakura : VLColor::seal),
                   [&s] {
                       // The record button stays enabled during a take even when a notice is set,
                       // so a running take can always be stopped. Stopping flips isRecording,
                       // which reaches the take through the onChange handler in body.
                       JapaneseSpeechRecognizer& held = *s.recognizer;
                       if (held.isRecording()) {
                           held.stop();
                           return;
                       }
                       // The learner moves on from the last score, whether or not the take starts.
                       s.take.attempted();
                       // The start holds the recogniser weakly: a card gone meanwhile ends it.
                       s.run(held.start(), [] {});
                   })
                .buttonStyle(BuiltinButtonStyle::plain)
                .disabled(notice.has_value() && !recording)
                .accessibilityLabel(recording ? "Dừng ghi âm" : "Ghi âm")
                .accessibilityIdentifier("pron-record"),
        }),
        When(customText.has_value(), customText ? TextField("Nhập kana hoặc từ tiếng Nhật…", *customText)
                                                      .font(VLType::body)
                                                      .accessibilityIdentifier("pron-custom")
                                                : EmptyView()),
        When(customText.has_value() && notice.has_value(),
             noticeLabel().frame({.maxWidth = infinity, .alignment = Alignment::leading()})),
    });
}

// Both callers show this only when a notice is set, so the empty fallback text is never drawn.
View PronunciationPracticeView::noticeLabel() const {
    return Label(notice.value_or(""), "info.circle")
        .font(VLType::caption)
        .foregroundStyle(VLColor::inkSubtle)
        .accessibilityIdentifier("pron-notice");
}

// One chip per mora, tinted with its status colour at 18% opacity behind text in the full colour.
View PronunciationPracticeView::resultCard(const SpeechEvaluationResult& result) const {
    std::vector<View> chips;
    for (std::size_t i = 0; i < result.moraBreakdown.size(); ++i) {
        const MoraScore& mora = result.moraBreakdown[i];
        const Color& color = statusColor(mora.status);
        // Chips are identified by index, not by mora text, because the same mora can occur more
        // than once in a word.
        chips.push_back(Text(mora.mora)
                            .font(VLType::caption)
                            .foregroundStyle(color)
                            .padding(Edges::horizontal, 8)
                            .padding(Edges::vertical, 4)
                            .background(Fill(Rectangle(), color.opacity(0.18)))
                            .clipShape(RoundedRectangle(6))
                            .id(std::to_string(i)));
    }
    // The tips come from SpeechScorer::correctionGuide for this target and result, each keyed by
    // its title. The optional example line is shown in ochre.
    std::vector<View> tips;
    for (const SpeechScorer::CorrectionTip& tip : SpeechScorer::correctionGuide(kanji, kana, result)) {
        tips.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                           Text(tip.title).font(VLType::captionSemibold).foregroundStyle(VLColor::ink),
                           Text(tip.detail).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                           When(tip.example.has_value(), Text(tip.example.value_or("")).font(VLType::micro).foregroundStyle(VLColor::ochre)),
                       })
                           .padding(VLSpacing::xs)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                           .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface))
                           .clipShape(RoundedRectangle(VLRadius::control))
                           .id(tip.title));
    }
    // The ring sits beside four sub-score bars, followed by the feedback, the heard transcript,
    // the wrapped mora chips and the tips.
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        HStack({.alignment = VAlign::center, .spacing = VLSpacing::md}, {
            scoreRing(result),
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                scoreBar("Âm vị", result.phoneticScore),
                scoreBar("Phách", result.moraAccuracyScore),
                scoreBar("Nhịp", result.rhythmScore),
                scoreBar("Trôi chảy", result.fluencyScore),
            }),
        }),
        Text(result.feedbackText).font(VLType::caption).foregroundStyle(VLColor::ink).accessibilityIdentifier("pron-feedback"),
        Text("Nghe được: " + result.transcript).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
            .accessibilityIdentifier("pron-heard"),
        FlowRow{.spacing = 6}(std::move(chips)).accessibilityIdentifier("pron-morae"),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(tips)).accessibilityIdentifier("pron-tips"),
    });
}

// The track is a faint full circle. The coloured arc is trimmed to overallScore / 100 (a score of
// 75 draws three quarters) and turned −90° so it starts at the top. The grade letter and the score
// number sit at the centre of a 64 × 64 frame.
View PronunciationPracticeView::scoreRing(const SpeechEvaluationResult& result) {
    const Color& color = gradeColor(result.grade);
    return ZStack({
               Stroke(Circle(), VLColor::inkSubtle.opacity(0.2), {.lineWidth = 6}),
               // From the top, clockwise.
               Stroke(Circle().trim(0, result.overallScore / 100.0), color, {.lineWidth = 6, .lineCap = LineCap::round})
                   .rotationEffect(-90),
               VStack({.alignment = HAlign::center, .spacing = 0}, {
                   Text(std::string(rawValue(result.grade))).font(VLType::title).foregroundStyle(color)
                       .accessibilityIdentifier("pron-grade"),
                   Text(std::to_string(result.overallScore)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
                       .accessibilityIdentifier("pron-score"),
               }),
           })
        .frame(64, 64)
        .accessibilityIdentifier("pron-ring");
}

// The filled capsule's width is value / 100 of the track, so 40 fills 40%. The label column is 52
// wide and the value column 28 wide, which keeps bars for different labels aligned.
View PronunciationPracticeView::scoreBar(const std::string& label, int value) {
    return HStack({.alignment = VAlign::center, .spacing = 6}, {
        Text(label).font(VLType::micro).foregroundStyle(VLColor::ink).frame(52, std::nullopt, Alignment::leading()),
        ZStack(Alignment::leading(), {
            Fill(Capsule(), VLColor::inkSubtle.opacity(0.15)),
            Fill(Capsule(), VLColor::action).relativeWidth(value / 100.0),
        })
            .frame({.height = 6, .maxWidth = infinity}),
        Text(std::to_string(value)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
            .frame(28, std::nullopt, Alignment::trailing()),
    });
}

}  // namespace velmarin
