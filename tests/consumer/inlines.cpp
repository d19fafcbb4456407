// A shared object of the driving code's, a plugin, built as its authors build one: against the
// headers, with none of the library's own flags. It calls each function the headers define in
// them and takes each of their constants by reference (as std::max takes its arguments) and by
// address, so that whatever of them GCC would make a unique symbol (STB_GNU_UNIQUE) is in it:
// one such symbol keeps the object loaded for good after its last dlclose. Built at -O0 and at
// -O2; the tests find no unique symbol in either and see both unload.
#include <algorithm>
#include <cstddef>
#include <string>

#include <picturebook/picturebook.h>

// Each constant of the headers by address (what a table of pointers to them, or a function
// that takes one by `const&` and is not inlined, needs).
extern "C" const void* const pbConstants[] = {&pb::kMaxMagnitude,
                                              &pb::kMaxFrame,
                                              &pb::kMaxLoopFrames,
                                              &pb::kMaxYamlBytes,
                                              &pb::kMaxYamlValues,
                                              &pb::kMaxYamlDepth,
                                              &pb::kMaxNodes,
                                              &pb::kMaxChildrenDepth,
                                              &pb::kMaxFragmentDepth,
                                              &pb::kKindHeadBytes,
                                              &pb::kMaxEmbedDepth,
                                              &pb::kMaxTreeDepth,
                                              &pb::kMaxCreateBytes,
                                              &pb::kMaxCreateValues,
                                              &pb::kMaxAtlasBytes,
                                              &pb::kShownBytes,
                                              &pb::kShownPathBytes,
                                              &pb::kMaxQuoted,
                                              &pb::kRememberedNames,
                                              &pb::kLongestSuggested,
                                              &pb::kSuggestionWorkPerByte,
                                              &pb::kSuggestionWorkPerValue,
                                              &pb::kSuggestionWorkFloor,
                                              &pb::kDesignArea,
                                              &pb::kTrackKinds,
                                              pb::kBlendNames,
                                              &pb::kFramesPerSecond,
                                              &pb::Timeline::kFramesPerSecond,
                                              &pb::Timeline::kMaxLoopFrames};

// Each function the headers define in them, called; a number made of what they answer.
extern "C" double pbInlines(int n) {
  // The constants through `const&`, as std::max and std::min take them.
  double sum = std::max(pb::kMaxMagnitude, 1.0) + std::max(pb::kMaxFrame, n) +
               std::min(pb::kMaxLoopFrames, 1.0) + std::max<int>(pb::LayoutComponent::kCentre, n) +
               std::max(pb::kDesignArea.w, pb::kDesignArea.h) + std::max(pb::kFramesPerSecond, 1.0);
  sum += static_cast<double>(std::max(pb::kTrackKinds, std::size_t{1}) +
                             std::max(pb::kMaxNodes, std::size_t{1}) +
                             std::max(pb::kShownBytes, std::size_t{1}));

  // geometry.h
  pb::BlendFunc blend{n, 771};
  const char* name = pb::blendName(blend);
  std::optional<pb::BlendFunc> named = pb::blendNamed(name ? name : "additive");
  sum += named && *named == blend ? 1 : 0;
  pb::Affine a{1, 0, 0, 1, static_cast<double>(n), 0}, b = a * a;
  pb::Vec2 back;
  if (b.invert(b.apply({1, 2}), back) && back == pb::Vec2{1, 2}) sum += b.det();
  sum += pb::roundHalfAway(n + 0.5) + (pb::Size{1, 2} == pb::kDesignArea ? 1 : 0) +
         (pb::Color{} == pb::Color{1, 2, 3} ? 1 : 0);

  // layout_error.h, layout_check.h
  pb::LayoutError error("res/A.yaml", "node `a`", "a reason", n, "res/S.yaml:12");
  pb::Finding finding{error.file(), error.place(), error.reason(), error.line(), error.insertedAt()};
  sum += static_cast<double>(finding.text().size() + finding.key().size());

  // node.h: a node of each kind, and a copy
  pb::Node layer(pb::NodeKind::Layer);
  pb::Panel panel;
  pb::ImageView image;
  pb::Button button;
  pb::Text text;
  pb::ListView list;
  pb::PageView page;
  pb::ProgressBar bar;
  pb::Sprite sprite;
  pb::ParticleEmitter particle;
  pb::Skeleton skeleton;
  pb::Bone bone;
  pb::Sprite copied(sprite);
  pb::Node* nodes[] = {&layer, &panel, &image, &button, &text,     &list,     &page,
                       &bar,   &sprite, &particle, &skeleton, &bone, &copied};
  for (pb::Node* node : nodes) {
    node->reserveChildren(1);
    sum += static_cast<double>(node->children().size()) + static_cast<double>(node->runners()) +
           (node->parent() || node->animation() || node->runningTimeline() ? 1 : 0);
  }
  sum += (panel.drawsBackground() ? 1 : 0) + static_cast<double>(list.items().size());
  sum += pb::TextProps::Outline{1, 2, 3, 4, 5} == pb::TextProps::Outline{} ? 1 : 0;
  pb::NodeRef none, plain(&sprite);
  if (!none && plain && plain.get() == &*plain && !(none == plain)) sum += plain->opacity;

  // timeline.h, through a layout's own timeline and its root
  pb::LayoutResult prop = pb::create("bedroom.TDoor");
  pb::NodeRef root(prop.root);
  sum += static_cast<double>(root->children().size());
  if (prop.animation) {
    pb::Timeline timeline(*prop.animation);
    timeline = *prop.animation;
    timeline.setEventListener([&sum](std::string_view cue, int frame) { sum += static_cast<double>(cue.size()) + frame; });
    timeline.stop();
    sum += (timeline.playing() ? 1 : 0) + timeline.currentFrame() +
           static_cast<double>(timeline.clips().size());
    if (const pb::TimelineDataPtr& data = timeline.data())
      sum += data->duration() + data->timeSpeed() + static_cast<double>(data->tracks().size()) +
             static_cast<double>(data->clips().size());
  }
  return sum;
}
