/*
 * Runs two screens over state objects held by shared_ptr. DialogueView keeps a DialogueList built
 * from the app's API. It loads the list for the learner's selected level from its task and from
 * reload, and lays the grouped conversations out as list sections. Each row pushes a
 * ConversationDetailView wrapped by reloadingOnReturn with that same reload, so leaving a
 * conversation loads the list again. ConversationDetailView keeps a ConversationPlayer made from
 * its conversation and the optional JapaneseTTS, draws the situation, the turn bubbles and the
 * notes, and calls leave() on the player when it disappears.
 */
#include "screens/reading/DialogueView.h"

#include "appmodel/AppModel.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {

// The three cards of a conversation: the full width, content at the leading edge, on glass.
View card(View content) {
    // Pads the content, stretches it to the full width at the leading edge, and puts it on a still
    // glass card.
    return std::move(content)
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control));
}

}  // namespace

View DialogueView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The list is made only when the State has none, so later renders reuse it along with its
    // loaded conversations.
    if (!s.list) s.list = std::make_shared<DialogueList>(app.api());
    DialogueList& list = *s.list;
    const auto& conversations = list.conversations();

    // Also called by a row's destination when it is left, which the list may not outlive.
    const auto reload = s.guarded([&s, held = s.list, model = app.shared_from_this()] {
        s.run(held, held->loading(model->selectedLevel()), [] {});
    });
    View content = EmptyView();
    // Loading is checked before the error, so a reload in progress shows progress in place of an
    // earlier failure.
    if (conversations.loading()) {
        content = loadProgressView("Đang tải kịch bản…");
    } else if (conversations.error()) {
        // The error is dereferenced only in this branch, where the check above found one.
        content = loadFailedView("Không tải được", *conversations.error(), reload, "kaiwa-retry");
    } else {
        std::vector<View> sections;
        // Each (category, members) pair from grouped() becomes one section, with the category name
        // as both its title and its id.
        for (const auto& [category, members] : list.grouped()) {
            std::vector<View> rows;
            for (const ConversationDTO& conversation : members) rows.push_back(conversationRow(conversation, reload));
            sections.push_back(Section(category, std::move(rows)).id("category-" + category));
        }
        content = List(std::move(sections)).accessibilityIdentifier("kaiwa-list");
    }

    return std::move(content)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("kaiwa-screen")
        .navigationTitle("Kaiwa")
        .task([&s, held = s.list, model = app.shared_from_this()](runtime::CancellationToken token) {
            // The task loads through the same held list and model calls as reload, so first
            // appearance and retry load the same way.
            return s.awaitable(held, held->loading(model->selectedLevel()), [] {}, token);
        });
}

View DialogueView::conversationRow(const ConversationDTO& conversation, std::function<void()> reload) {
    View label = VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Text(conversation.title).font(VLType::body).foregroundStyle(VLColor::ink),
        Text(conversation.situationVi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).lineLimit(2),
    });
    // Each row gets its own copy of reload to run when its destination is left.
    return NavigationLink(std::move(label), reloadingOnReturn(ConversationDetailView{.conversation = conversation}, std::move(reload)))
        .accessibilityIdentifier("kaiwa-" + conversation.id)
        .id(conversation.id);
}

View ConversationDetailView::body(State& s) const {
    // The player is made only on the first render of this State, from the conversation given then.
    if (!s.player) s.player = ConversationPlayer::make(conversation, environmentIf<JapaneseTTS>());
    ConversationPlayer& player = *s.player;
    std::vector<View> items{situationCard(conversation)};
    for (std::size_t i = 0; i < conversation.turns.size(); ++i)
        items.push_back(turnBubble(player, i, conversation.turns[i]).id("turn-" + std::to_string(i)));
    // The key points card is left out when keyPointsVi is empty, and the culture card whenever
    // showsCultureCard says no.
    items.push_back(When(!conversation.keyPointsVi.empty(), keyPointsCard(conversation)));
    items.push_back(When(ConversationPlayer::showsCultureCard(conversation), cultureCard(conversation)));
    return ScrollView({VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, std::move(items)).padding(VLSpacing::md)})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("kaiwa-detail")
        .navigationTitle(conversation.title)
        .onDisappear([held = s.player] { held->leave(); });
}

View ConversationDetailView::situationCard(const ConversationDTO& conversation) {
    return card(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Label(conversation.level, "bookmark").font(VLType::micro).foregroundStyle(VLColor::seal),
        Text(conversation.situationVi).font(VLType::note).foregroundStyle(VLColor::inkSubtle),
    }));
}

View ConversationDetailView::turnBubble(ConversationPlayer& player, std::size_t index, const DialogueTurnDTO& turn) {
    // The bubble's side depends only on the turn's index. The speaker icon is filled while the
    // player's speakingTurn() equals that index.
    const bool trailing = ConversationPlayer::onTrailingSide(index);
    const bool speaking = player.speakingTurn() == index;
    View speech = VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                      When(ConversationPlayer::showsReading(turn),
                           Text(turn.reading.value_or("")).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
                      Text(turn.textJa).font(Font::system(18, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                      Text(turn.textVi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                  })
                      .padding(VLSpacing::md)
                      .modifier(vlGlassCard(VLGlass::interactive, VLRadius::control));
    // The speaker name and the bubble are aligned to the turn's side.
    View speaker = VStack({.alignment = trailing ? HAlign::trailing : HAlign::leading, .spacing = VLSpacing::xs}, {
        Text(turn.speaker).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        std::move(speech),
    });
    View button = Button(Image(speaking ? "speaker.wave.2.fill" : "speaker.wave.2")
                             .font(Font::system(14))
                             .foregroundStyle(VLColor::seal)
                             .frame(32, 32),
                         [&player, index] { player.speak(index); })
                      .modifier(vlGlassButton())
                      .accessibilityLabel("Nghe " + turn.speaker)
                      .accessibilityIdentifier("kaiwa-tts-" + std::to_string(index));
    // A trailing turn's row is Spacer(40), bubble, button; a leading turn's row is bubble, button,
    // Spacer(40). Either way the button follows the bubble and the 40-point gap is on the side
    // away from it.
    std::vector<View> row;
    if (trailing) row.push_back(Spacer(40));
    row.push_back(std::move(speaker));
    row.push_back(std::move(button));
    if (!trailing) row.push_back(Spacer(40));
    return HStack({.alignment = VAlign::bottom, .spacing = VLSpacing::sm}, std::move(row))
        .accessibilityIdentifier("kaiwa-turn-" + std::to_string(index));
}

View ConversationDetailView::keyPointsCard(const ConversationDTO& conversation) {
    std::vector<View> lines{Label("Điểm đáng nhớ", "lightbulb").font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::ochre)};
    // The lines come from ConversationPlayer::keyPointLines and are numbered by position for their
    // ids.
    const std::vector<std::string> points = ConversationPlayer::keyPointLines(conversation);
    // Two equal points are both shown: their place tells them apart.
    for (std::size_t i = 0; i < points.size(); ++i)
        lines.push_back(Text(points[i]).font(VLType::note).foregroundStyle(VLColor::ink).id("point-" + std::to_string(i)));
    return card(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(lines))).accessibilityIdentifier("kaiwa-points");
}

View ConversationDetailView::cultureCard(const ConversationDTO& conversation) {
    return card(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
                    Label("Nét văn hoá", "leaf").font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::matcha),
                    Text(conversation.culturalTipsVi.value_or("")).font(VLType::note).foregroundStyle(VLColor::ink),
                }))
        .accessibilityIdentifier("kaiwa-culture");
}

}  // namespace velmarin
