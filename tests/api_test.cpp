// The library's API used as driving code may use it, in any order: what is being stepped stays
// alive, a timeline is never stepped inside its own step, no node becomes its own ancestor,
// nothing keeps itself alive, a cleared listener is silent, a listener that plays or stops
// ends the step, huge and invalid steps stay bounded, empty results and deep trees answer,
// the library creates from several threads; and a seeded stress of all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <typeinfo>

#include "key_list.h"
#include "library_inner.h"
#include "picturebook/layout.h"
#include "support.h"
#include "timeline_data.h"

using namespace pb;

namespace {

// The door in a holder that runs its timeline, as a scene holds it.
struct Door {
  NodePtr holder = std::make_shared<Node>(NodeKind::Layer);
  LayoutResult r = create("bedroom.TDoor");
  Door() {
    holder->addChild(r.root);
    holder->runTimeline(r.animation);
    r.animation->timeSpeed = 1;
  }
};

// A bone with one skin and an event track, its clips played by a test.
struct Player {
  NodePtr bone = std::make_shared<Bone>();
  Timeline tl;
  std::vector<std::pair<int, std::string>> events;
  Player(const char* ev, std::vector<Clip> clips) {
    auto skin = std::make_shared<Sprite>();
    bone->addChild(skin);
    tl.addTrack(
        {TrackKind::Alpha, skin, parseKeys("0: 0; 20: 200", TrackKind::Alpha, "test", "alpha")});
    tl.addTrack({TrackKind::Event, bone, parseKeys(ev, TrackKind::Event, "test", "events")});
    for (auto& c : clips) {
      tl.addClip(c);
      tl.duration = std::max(tl.duration, c.endIndex);
    }
    tl.timeSpeed = 1;
    listen([](std::string_view, int) {});
  }
  void listen(std::function<void(std::string_view, int)> then) {
    tl.setEventListener([this, then](std::string_view n, int f) {
      events.push_back({f, std::string(n)});
      then(n, f);
    });
  }
  std::string heard() const {
    std::string s;
    for (auto& [f, n] : events) s += (s.empty() ? "" : "; ") + std::to_string(f) + " " + n;
    return s;
  }
};

}  // namespace

TEST(Api, WhatIsSteppedStaysAliveUntilItsStepEnds) {
  // At the door's cue a listener lets go of what is being stepped.
  struct Row {
    const char* what;
    void (*drop)(Door& d);
  };
  const Row rows[] = {
      {"the node stops running the timeline", [](Door& d) { d.holder->runTimeline(nullptr); }},
      {"the last hold on the tree", [](Door& d) { d.holder.reset(); }},
      {"the layout result and the tree",
       [](Door& d) {
         d.r = {};
         d.holder.reset();
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto door = std::make_unique<Door>();
    std::weak_ptr<Node> holder = door->holder;
    std::weak_ptr<Timeline> timeline = door->r.animation;
    door->r.animation->setEventListener(
        [&, d = door.get()](std::string_view, int) { row.drop(*d); });
    door->r.animation->play("act2");
    door->r.animation.reset();
    NodePtr stepped = door->holder;
    Node* raw = stepped.get();
    stepped.reset();
    raw->update(1.0);  // the cue comes at frame 1, and the step goes on to frame 8
    door.reset();
    EXPECT_TRUE(holder.expired());
    EXPECT_TRUE(timeline.expired());
  }
}

TEST(Api, AListenerMayDropTheResultWhilePlayOrStepDelivers) {
  // The robot's act2 cues at frames 0 and 1: `play` delivers the first, `step` the second.
  // Driving code leaves the scene on the cue; the timeline is held by the result alone (no
  // weak pointer here: one would keep its memory, and the sanitizer could not see it read
  // once freed). What the listener holds goes with the timeline, once the call is over.
  for (bool onPlay : {true, false}) {
    SCOPED_TRACE(onPlay ? "play" : "step");
    auto r = std::make_unique<LayoutResult>(create("bedroom.ToyRobot"));
    Timeline* tl = r->animation.get();
    if (!onPlay) tl->play("act2");
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> listener = held;
    tl->setEventListener([&, held](std::string_view, int) {
      ++*held;
      r.reset();
    });
    held.reset();
    if (onPlay)
      EXPECT_TRUE(tl->play("act2"));
    else
      tl->step(1.0);
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(listener.expired());
  }
}

TEST(Api, ATimelineIsNeverSteppedInsideItsOwnStep) {
  // A holder runs a clip with a cue on each of its four frames. A listener that updates the
  // holder's tree (or steps the timeline) at a cue is refused: what is delivered and where
  // the timeline ends are those of the outer calls alone, and nested at every cue, the outer
  // update returns.
  struct Cued {
    NodePtr holder = std::make_shared<Node>(NodeKind::Layer);
    TimelinePtr tl = std::make_shared<Timeline>();
    std::string heard;
    explicit Cued(std::function<void(Cued&, int)> also) {
      tl->addTrack({TrackKind::Event, holder,
                    parseKeys("0: a; 1: b; 2: c; 3: d", TrackKind::Event, "test", "events")});
      tl->addClip({"act", 0, 3});
      holder->runTimeline(tl);
      tl->setEventListener([this, also](std::string_view n, int f) {
        heard += std::to_string(f) + std::string(n) + " ";
        also(*this, f);
      });
    }
  };
  struct Row {
    const char* what;
    bool loop;
    std::vector<double> steps;  // in frames, after play
    void (*nested)(Cued& c, int frame);
  };
  const Row rows[] = {
      {"an update at one cue",
       false,
       {1, 1, 5},
       [](Cued& c, int f) {
         if (f == 1) c.holder->update(2.0 / 60);
       }},
      {"a step at one cue",
       false,
       {2, 2},
       [](Cued& c, int f) {
         if (f == 1) c.tl->step(1.0 / 60);
       }},
      {"an update as play delivers",
       false,
       {1, 3},
       [](Cued& c, int f) {
         if (f == 0) c.holder->update(1.0 / 60);
       }},
      {"an update at every cue, looping",
       true,
       {1, 7, 600},
       [](Cued& c, int) { c.holder->update(1.0 / 60); }},
      {"an infinite update at every cue",
       true,
       {1, std::numeric_limits<double>::infinity()},
       [](Cued& c, int) { c.holder->update(std::numeric_limits<double>::infinity()); }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Cued alone([](Cued&, int) {}), nested(row.nested);
    for (Cued* c : {&alone, &nested}) {
      c->tl->play("act", row.loop);
      for (double frames : row.steps) c->holder->update(frames / kFramesPerSecond);
    }
    EXPECT_EQ(nested.heard, alone.heard);
    EXPECT_EQ(nested.tl->currentFrame(), alone.tl->currentFrame());
    EXPECT_EQ(nested.tl->playing(), alone.tl->playing());
  }
}

TEST(Api, ATimelineCopiedWhileItDeliversStartsIdle) {
  // At the door's cue (act2, frames 0 to 8, the cue at 1) its listener copies the timeline,
  // assigns it to another, or has another assigned to it (an idle copy made before). A copy
  // takes no part of the call under way: played afterwards, it plays to the end. The timeline
  // assigned to ends its call there, standing as what it was assigned, and plays as any.
  struct Row {
    const char* what;
    void (*atCue)(const TimelinePtr& tl, TimelinePtr& other);
    bool intoItself;  // the timeline that delivers is assigned to
  };
  const Row rows[] = {
      {"copied",
       [](const TimelinePtr& tl, TimelinePtr& other) { other = std::make_shared<Timeline>(*tl); },
       false},
      {"assigned to another", [](const TimelinePtr& tl, TimelinePtr& other) { *other = *tl; },
       false},
      {"assigned to", [](const TimelinePtr& tl, TimelinePtr& other) { *tl = *other; }, true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Door d;
    const TimelinePtr& tl = d.r.animation;
    TimelinePtr other = std::make_shared<Timeline>(*tl);
    int cues = 0;
    tl->setEventListener([&](std::string_view, int) {
      if (cues++ == 0) row.atCue(tl, other);
    });
    ASSERT_TRUE(tl->play("act2"));
    tl->step(1.0);
    ASSERT_EQ(cues, 1);
    const TimelinePtr& result = row.intoItself ? tl : other;
    if (row.intoItself) {
      EXPECT_EQ(tl->currentFrame(), other->currentFrame());
      EXPECT_FALSE(tl->playing());
    }
    ASSERT_TRUE(result->play("act2"));
    result->step(1.0);
    EXPECT_EQ(result->currentFrame(), 8);
    EXPECT_FALSE(result->playing());
  }
}

TEST(Api, EmptyResultsAnswerNothing) {
  LayoutResult empty;
  EXPECT_EQ(empty.node("bg"), nullptr);
  EXPECT_FALSE(empty["x"]);
  EXPECT_FALSE(empty["root"]);
  EXPECT_FALSE(empty["animation"]);
  auto r = create("BedRoomScene");
  LayoutResult taken = std::move(r);
  EXPECT_EQ(r.node("bg"), nullptr);  // NOLINT: a moved-from result answers nothing
  EXPECT_NE(taken.node("bg"), nullptr);
}

TEST(Api, HandBuiltTreesOfAnyDepthStaySound) {
  // A chain of 100,000 layers built one below the other, a button at the bottom running a
  // timeline: every walk of the tree (taps, updates, re-placement, the lookup, freeing it)
  // goes without recursion.
  constexpr int kDepth = 100000;
  std::weak_ptr<Node> leaf;
  {
    auto top = std::make_shared<Node>(NodeKind::Layer);
    Node* at = top.get();
    for (int i = 0; i < kDepth; ++i) {
      auto c = std::make_shared<Node>(NodeKind::Layer);
      at->addChild(c);
      at = c.get();
    }
    auto button = std::make_shared<Button>();
    button->name = "deep";
    button->size = {10, 10};
    auto tl = std::make_shared<Timeline>();
    tl->addTrack(
        {TrackKind::Alpha, button, parseKeys("0: 0; 10: 255", TrackKind::Alpha, "test", "alpha")});
    tl->addClip({"act", 0, 10});
    button->runTimeline(tl);
    tl->play("act");
    at->addChild(button);
    leaf = button;
    EXPECT_EQ(hitTest(*top, {0, 0}), button.get());
    EXPECT_EQ(hitTest(*top, {20, 0}), nullptr);
    top->update(5.0 / 60);
    EXPECT_EQ(button->opacity, 127);
    top->size = {100, 100};
    relayout(*top);
    EXPECT_EQ(findNode(*top, "deep"), button);
    EXPECT_FALSE(button->canAdopt(*top));  // the top of the chain is an ancestor still
  }
  EXPECT_TRUE(leaf.expired());
}

TEST(Api, FreeingATreeTakesNoStackWhateverItsCachesHold) {
  // Chains of 100,000 layers where each node has looked up a node below it by name, and so
  // holds it in its lookup cache as well: dropping the top frees every node, without
  // recursion.
  constexpr int kDepth = 100000;
  struct Row {
    const char* what;
    int below;  // each node looks up the node this many levels below it
  };
  for (auto [what, below] : {Row{"its child", 1}, Row{"its grandchild", 2}}) {
    SCOPED_TRACE(what);
    std::weak_ptr<Node> top, leaf;
    {
      std::vector<Node*> chain;
      chain.reserve(kDepth + 1);
      auto root = std::make_shared<Node>(NodeKind::Layer);
      root->name = "n0";
      chain.push_back(root.get());
      for (int i = 1; i <= kDepth; ++i) {
        auto c = std::make_shared<Node>(NodeKind::Layer);
        c->name.append("n").append(std::to_string(i));
        chain.back()->addChild(c);
        chain.push_back(c.get());
      }
      int found = 0;
      for (std::size_t i = 0; i + static_cast<std::size_t>(below) < chain.size(); ++i) {
        Node* want = chain[i + static_cast<std::size_t>(below)];
        found += findNode(*chain[i], want->name).get() == want;
      }
      EXPECT_EQ(found, kDepth + 1 - below);
      top = root;
      leaf = chain.back()->weak_from_this();
    }
    EXPECT_TRUE(top.expired());
    EXPECT_TRUE(leaf.expired());
  }
}

TEST(Api, FreeingAChainLinkedThroughListenersTakesNoStack) {
  // Chains of 100,000 layers where each node holds a timeline whose listener captures the
  // next node, and nothing else holds them: dropping the first frees every one, without
  // recursion, wherever the node holds its timeline.
  constexpr int kLength = 100000;
  struct Row {
    const char* what;
    void (*hold)(Node& n, TimelinePtr t);
  };
  const Row rows[] = {
      {"a named value", [](Node& n, TimelinePtr t) { n.values["t"] = std::move(t); }},
      {"the timeline it runs", [](Node& n, TimelinePtr t) { n.runTimeline(std::move(t)); }},
      {"its own, run by another",
       [](Node& n, TimelinePtr t) {
         n.setAnimation(std::move(t));
         n.runTimeline(std::make_shared<Timeline>());
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::weak_ptr<Node> first, last;
    {
      NodePtr top = std::make_shared<Node>(NodeKind::Layer);
      first = top;
      Node* at = top.get();
      for (int i = 1; i < kLength; ++i) {
        auto next = std::make_shared<Node>(NodeKind::Layer);
        auto t = std::make_shared<Timeline>();
        t->setEventListener([next](std::string_view, int) {});
        row.hold(*at, std::move(t));
        at = next.get();
      }
      last = at->weak_from_this();
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(last.expired());
  }
}

TEST(Api, FreeingLetsGoOnlyWhatNothingElseHolds) {
  // A node the driving code keeps outlives what is dropped around it, whole: its children
  // stay its own, and theirs, down to the leaves.
  struct Row {
    const char* what;
    // Makes a tree, and answers the node kept of it; the tree is dropped once it returns.
    NodePtr (*kept)();
  };
  const Row rows[] = {
      {"a node of a dropped scene", [] { return create("BedRoomScene").node("door_1_door_2_1"); }},
      {"a node of a dropped tree made by hand",
       [] {
         auto top = std::make_shared<Node>(NodeKind::Layer);
         auto mid = std::make_shared<Panel>();
         top->addChild(mid);
         for (int i = 0; i < 3; ++i) {
           auto c = std::make_shared<Sprite>();
           c->addChild(std::make_shared<Sprite>());
           mid->addChild(c);
         }
         return NodePtr(mid);
       }},
      {"a node a dropped node held as a named value",
       [] {
         auto holder = std::make_shared<Node>(NodeKind::Layer);
         auto held = std::make_shared<Panel>();
         auto c = std::make_shared<Sprite>();
         c->addChild(std::make_shared<Sprite>());
         held->addChild(c);
         holder->values["held"] = NodePtr(held);
         return NodePtr(held);
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    NodePtr kept = row.kept();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent(), nullptr);
    std::vector<NodePtr> all;
    pbtest::collect(kept, all);
    EXPECT_GT(all.size(), 2U);  // children of children
    for (auto& n : all) {
      if (n != kept) {
        EXPECT_NE(n->parent(), nullptr) << n->name;
        EXPECT_TRUE(pbtest::under(n.get(), kept.get())) << n->name;
      }
    }
  }
}

TEST(Api, ANodesKindAndItsClassAlwaysAgree) {
  // A plain Node is a scene or a layer; a node of another kind is made as its class, and a
  // copy keeps the class (no copy of a list as a plain Node, which re-placing would take for
  // a list).
  for (int k = 0; k <= static_cast<int>(NodeKind::Bone); ++k) {
    const auto kind = static_cast<NodeKind>(k);
    SCOPED_TRACE(kindName(kind));
    if (kind == NodeKind::Scene || kind == NodeKind::Layer)
      EXPECT_EQ(Node{kind}.kind, kind);
    else
      EXPECT_THROW(Node{kind}, std::invalid_argument);
    NodePtr n = pbtest::nodeOfKind(kind);
    n->tag = 7;
    NodePtr copy = n->copy();
    EXPECT_EQ(copy->kind, kind);
    const Node &copied = *copy, &original = *n;  // typeid of a call's result would warn
    EXPECT_EQ(typeid(copied), typeid(original));
    EXPECT_EQ(copy->tag, 7);
  }
  EXPECT_THROW(Node{static_cast<NodeKind>(99)}, std::invalid_argument);
  EXPECT_FALSE(std::is_copy_constructible_v<Node>);

  // So is every node that create makes (each copied into its instance from the builder's),
  // and its copy: each shipped layout's nodes, rigs and bones among them.
  std::set<NodeKind> seen;
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (!m.error.empty()) continue;
    std::vector<NodePtr> all;
    pbtest::collect(create(m.path).root, all);
    for (auto& n : all) {
      seen.insert(n->kind);
      const NodePtr made = pbtest::nodeOfKind(n->kind), copy = n->copy();
      const Node &node = *n, &fresh = *made, &copied = *copy;
      EXPECT_EQ(typeid(node), typeid(fresh))
          << m.path << " " << kindName(n->kind) << " " << n->name;
      EXPECT_EQ(typeid(copied), typeid(fresh)) << m.path << " " << n->name;
    }
  }
  EXPECT_TRUE(seen.count(NodeKind::Bone) && seen.count(NodeKind::Skeleton));
}

TEST(Api, ANumberThatIsNoKindIsRefusedNamingIt) {
  // Numbers cast to NodeKind or TrackKind that are none of their kinds, just past the last,
  // far past it and below the first: every call that takes a kind refuses each with
  // std::invalid_argument naming it, and a refused track leaves the timeline as it was.
  const int nodeKinds = static_cast<int>(NodeKind::Bone) + 1, trackKinds = kTrackKinds;
  const std::vector<int> noNodeKind{nodeKinds, nodeKinds + 1, 200, -1},
      noTrackKind{trackKinds, trackKinds + 40, -1};
  Timeline tl;
  // A key written to tween: a track kind that always holds would have it hold.
  auto keys = std::make_shared<KeyList>(KeyList{{Key{0, true, {1, 0, 0}}}, {}});
  struct Row {
    const char* what;
    const std::vector<int>& numbers;
    std::function<void(int)> call;
  };
  const Row rows[] = {
      {"Node", noNodeKind, [](int k) { Node{static_cast<NodeKind>(k)}; }},
      {"kindName", noNodeKind, [](int k) { kindName(static_cast<NodeKind>(k)); }},
      {"takesTaps", noNodeKind, [](int k) { takesTaps(static_cast<NodeKind>(k)); }},
      {"defaultAnchor", noNodeKind, [](int k) { defaultAnchor(static_cast<NodeKind>(k)); }},
      {"trackKindName", noTrackKind, [](int k) { trackKindName(static_cast<TrackKind>(k)); }},
      {"alwaysHolds", noTrackKind, [](int k) { alwaysHolds(static_cast<TrackKind>(k)); }},
      {"addTrack", noTrackKind,
       [&](int k) {
         tl.addTrack({static_cast<TrackKind>(k), std::make_shared<Node>(NodeKind::Layer), keys});
       }},
      {"addTrack with no keys", noTrackKind,
       [&](int k) {
         tl.addTrack({static_cast<TrackKind>(k), std::make_shared<Node>(NodeKind::Layer), nullptr});
       }},
  };
  for (auto& row : rows) {
    for (int k : row.numbers) {
      SCOPED_TRACE(std::string(row.what) + " of " + std::to_string(k));
      try {
        row.call(k);
        ADD_FAILURE() << "taken";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("number " + std::to_string(k) + " "),
                  std::string::npos)
            << e.what();
      }
    }
  }
  EXPECT_TRUE(tl.tracks().empty());
  EXPECT_TRUE(tl.bindings().empty());
  EXPECT_TRUE(tl.data()->tracks().empty());
}

TEST(Api, CreateOnOneLibraryFromSeveralThreads) {
  // Threads that create at once, the library's first use included, each get whole trees,
  // the same as one thread gets.
  Library reference;
  std::vector<std::string> modules;
  std::map<std::string, std::size_t> nodes;
  for (auto& m : innerOf(reference).registry().modules()) {
    if (!m.error.empty()) continue;
    modules.push_back(m.path);
    std::vector<NodePtr> all;
    pbtest::collect(reference.create(m.path).root, all);
    nodes[m.path] = all.size();
  }
  ASSERT_FALSE(modules.empty());
  constexpr int kThreads = 4;
  auto fresh = std::make_unique<Library>();
  for (Library* lib : {&Library::shared(), fresh.get()}) {
    SCOPED_TRACE(lib == fresh.get() ? "a library of one's own" : "the shared library");
    std::latch start(kThreads);
    std::vector<std::map<std::string, std::size_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // Each thread its own order through the modules, so that they meet on all of them.
        for (std::size_t i = 0; i < modules.size(); ++i) {
          auto& m = modules[(i + static_cast<std::size_t>(t) * modules.size() / kThreads) %
                            modules.size()];
          std::vector<NodePtr> all;
          pbtest::collect(lib->create(m).root, all);
          got[static_cast<std::size_t>(t)][m] = all.size();
        }
      });
    for (auto& th : threads) th.join();
    for (auto& g : got) EXPECT_EQ(g, nodes);
  }
}

TEST(Api, NoNodeBecomesItsOwnAncestor) {
  auto r = create("BedRoomScene");
  auto bg = r.node("bg");
  auto door = r.node("bedroom_TDoor");
  const auto before = bg->children().size();
  bg->addChild(r.root);    // the root above its own child
  door->addChild(r.root);  // or above a grandchild's grandchild
  door->addChild(door);    // or above itself
  bg->addChild(nullptr);
  EXPECT_EQ(r.root->parent(), nullptr);
  EXPECT_EQ(bg->children().size(), before);
  EXPECT_EQ(door->parent()->name, "door_1_door_2_1");
  r.root->update(1.0 / 60);  // ends, as does a tap
  EXPECT_NE(hitTest(*r.root, {580, 300}), nullptr);

  auto list = std::static_pointer_cast<ListView>(r.node("testList"));
  const auto items = list->items().size();
  list->pushBackItem(nullptr);
  list->pushBackItem(r.root);
  EXPECT_EQ(list->items().size(), items);
}

namespace {

// The nodes of a tree that run a timeline.
long running(const Node& n) {
  long count = n.runningTimeline() ? 1 : 0;
  for (auto& c : n.children()) count += running(*c);
  return count;
}

}  // namespace

TEST(Api, AnInnerRootKeepsItsOwnTimelineWhileItRunsAnother) {
  auto r = create("BedRoomScene");
  auto door = r.node("bedroom_TDoor");
  TimelinePtr own = door->animation();
  ASSERT_TRUE(own);
  EXPECT_EQ(door->runningTimeline(), own);
  const auto other = std::make_shared<Timeline>();
  struct Row {
    const char* what;
    TimelinePtr run;
  };
  for (auto& [what, run] : {Row{"another", other}, Row{"none", nullptr}, Row{"its own again", own},
                            Row{"another again", other}, Row{"the same again", other}}) {
    SCOPED_TRACE(what);
    door->runTimeline(run);
    EXPECT_EQ(door->runningTimeline(), run);
    EXPECT_EQ(door->animation(), own);
    EXPECT_EQ(std::get<TimelinePtr>(*lookup(*door, "animation")), own);
    // What update walks to: the nodes that run a timeline, this one only while it runs one.
    EXPECT_EQ(r.root->runners(), running(*r.root));
    EXPECT_EQ(door->runners(), run ? 1 : 0);
  }
  // Made without one, it holds none, and nothing else holds the one it had.
  std::weak_ptr<Timeline> had = own;
  own.reset();
  door->setAnimation(nullptr);
  EXPECT_FALSE(door->animation());
  EXPECT_FALSE(door->runningTimeline());
  EXPECT_EQ(r.root->runners(), running(*r.root));
  EXPECT_FALSE(lookup(*door, "animation"));
  EXPECT_TRUE(had.expired());
}

TEST(Api, NothingKeepsItselfAlive) {
  std::weak_ptr<Node> root, bone;
  {
    // A track binds the bone it animates without owning it: a bone moved above the node that
    // runs its timeline keeps nothing alive.
    Door d;
    root = d.r.root;
    auto d1 = d.r.node("d1");
    bone = d1;
    d.r.root->removeFromParent();
    d1->removeFromParent();
    d1->addChild(d.holder);
    d.r.animation->play("act2");
    d1->update(1.0);  // the timeline still sets the bone it binds
  }
  EXPECT_TRUE(root.expired());
  EXPECT_TRUE(bone.expired());

  // The lookup cache keeps what it found for good; what it found cannot take the root in.
  std::weak_ptr<Node> scene, found;
  {
    auto r = create("BedRoomScene");
    auto bg = r.node("bg");  // cached on the root
    scene = r.root;
    found = bg;
    bg->removeFromParent();
    bg->addChild(r.root);
    EXPECT_EQ(r.root->parent(), nullptr);
    auto quilt = r.node("bedroom_TBeizi");
    quilt->removeFromParent();
    bg->addChild(quilt);
    EXPECT_EQ(quilt->parent(), bg.get());  // nothing of the root's below it: taken
  }
  EXPECT_TRUE(scene.expired());
  EXPECT_TRUE(found.expired());

  // A bone removed and dropped is no longer set by the timeline that bound it.
  Door d;
  std::weak_ptr<Node> gone = d.r.node("d1");
  d.r.root->values.clear();  // the lookup cache let go of it
  d.r.node("d2")->parent()->removeChild(gone.lock().get());
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(d.r.animation->bound(0), nullptr);
  d.r.animation->play("act2");
  d.holder->update(1.0);
  EXPECT_EQ(d.r.animation->currentFrame(), 8);
}

TEST(Api, ACreatedTimelineTellsTheNodesGoneBeforeAndAfterATrackIsAdded) {
  auto d = std::make_unique<Door>();
  auto tl = d->r.animation;
  std::weak_ptr<Node> gone = d->r.node("d1");
  d->r.root->values.clear();
  gone.lock()->removeFromParent();
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(tl->bound(0), nullptr);
  EXPECT_EQ(tl->bindings()[0], nullptr);
  EXPECT_EQ(tl->tracks()[0].node.get(), nullptr);

  // A track added by hand: from then on the timeline watches each node itself.
  auto extra = std::make_shared<Node>(NodeKind::Layer);
  tl->addTrack({TrackKind::Position, extra,
                parseKeys("0: (0, 0); 8: (8, 16)", TrackKind::Position, "test", "pos")});
  const auto added = static_cast<std::uint32_t>(tl->bindings().size() - 1);
  EXPECT_EQ(tl->bound(0), nullptr);
  EXPECT_EQ(tl->bound(added), extra.get());
  ASSERT_TRUE(tl->play("act2"));
  d->holder->update(1.0);
  EXPECT_EQ(extra->position, (Vec2{8, 16}));

  // A node kept outlives the rest of its tree; the timeline, kept too, sets nothing once the
  // tree is gone.
  NodePtr kept = d->r.node("d2");
  kept->removeFromParent();
  d.reset();
  kept->position = {-1, -1};
  ASSERT_TRUE(tl->play("act2"));
  tl->step(1.0);
  EXPECT_EQ(kept->position, (Vec2{-1, -1}));
  EXPECT_EQ(extra->position, (Vec2{8, 16}));
}

TEST(Api, ATimelineNeverHandsOutANodeThatIsGone) {
  // The door's timeline (as created, after a track is added, or made by hand from its
  // bindings) asked for its tracks and bindings; then the first node it binds other than the
  // root is taken out of its tree and dropped. Asked again, neither hands that node out.
  struct Row {
    const char* what;
    TimelinePtr (*timeline)(Door& d);
  };
  const Row rows[] = {
      {"as created", [](Door& d) { return d.r.animation; }},
      {"a track added",
       [](Door& d) {
         d.r.animation->addTrack(
             {TrackKind::Alpha, d.r.root, parseKeys("0: 255", TrackKind::Alpha, "test", "alpha")});
         return d.r.animation;
       }},
      {"made by hand",
       [](Door& d) {
         auto& a = *d.r.animation;
         return TimelineAccess::bound(a.data(), a.bindings(), a.currentFrame(), d.r.root);
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Door d;
    TimelinePtr tl = row.timeline(d);
    (void)tl->tracks();  // made while every node is there
    auto& before = tl->bindings();
    std::uint32_t target = 0;
    while (target < before.size() && before[target] == d.r.root.get()) ++target;
    ASSERT_LT(target, before.size());
    std::weak_ptr<Node> gone = before[target]->weak_from_this();
    gone.lock()->removeFromParent();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(tl->bound(target), nullptr);
    EXPECT_EQ(tl->bindings()[target], nullptr);
    auto& data = tl->data()->tracks();
    auto& tracks = tl->tracks();
    ASSERT_EQ(tracks.size(), data.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (data[i].target == target)
        EXPECT_EQ(tracks[i].node.get(), nullptr) << "track " << i;
      else
        EXPECT_EQ(tracks[i].node.get(), tl->bound(data[i].target)) << "track " << i;
    }
    for (Node* n : tl->bindings()) {
      if (n) {
        EXPECT_TRUE(pbtest::under(n, d.r.root.get()));  // those handed out are there
      }
    }
  }
}

TEST(Api, AClearedListenerIsNeverCalled) {
  // Two event tracks with a key each at frame 1; the first call clears the listener, or
  // stops the timeline, or plays a clip: the second key is not delivered.
  struct Row {
    const char* what;
    void (*then)(Timeline& tl);
  };
  const Row rows[] = {
      {"cleared", [](Timeline& tl) { tl.setEventListener(nullptr); }},
      {"a stop", [](Timeline& tl) { tl.stop(); }},
      {"a play", [](Timeline& tl) { tl.play("act1"); }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto bone = std::make_shared<Bone>();
    Timeline tl;
    tl.addTrack({TrackKind::Event, bone, parseKeys("1: a", TrackKind::Event, "test", "events")});
    tl.addTrack({TrackKind::Event, bone, parseKeys("1: b", TrackKind::Event, "test", "events")});
    tl.addClip({"act1", 0, 3});
    std::string heard;
    tl.setEventListener([&](std::string_view n, int) {
      heard += n;
      row.then(tl);
    });
    tl.play("act1");
    EXPECT_NO_THROW(tl.step(1.0));
    EXPECT_EQ(heard, "a");
  }
}

TEST(Api, UpdateStepsEveryHolderWhileAListenerChangesTheTree) {
  // Three holders side by side, each running a clip that cues at frame 1; at its cue, one of
  // them takes itself out of the tree. One update steps every holder, the one after it
  // included.
  for (int leaves = 0; leaves < 3; ++leaves) {
    SCOPED_TRACE("holder " + std::to_string(leaves) + " leaves");
    auto parent = std::make_shared<Node>(NodeKind::Layer);
    std::string heard;
    for (int i = 0; i < 3; ++i) {
      auto holder = std::make_shared<Node>(NodeKind::Layer);
      auto tl = std::make_shared<Timeline>();
      tl->addTrack({TrackKind::Event, holder,
                    parseKeys("1: h" + std::to_string(i), TrackKind::Event, "test", "events")});
      tl->addClip({"act", 0, 3});
      tl->setEventListener([&heard, leaves, i, h = holder.get()](std::string_view n, int) {
        heard += std::string(n) + " ";
        if (i == leaves) h->removeFromParent();
      });
      holder->runTimeline(tl);
      tl->play("act");
      parent->addChild(holder);
    }
    parent->update(1.0 / 60);
    EXPECT_EQ(heard, "h0 h1 h2 ");
    EXPECT_EQ(parent->children().size(), 2u);
    EXPECT_EQ(parent->runners(), 2);
  }
}

TEST(Api, RuntimeTimelineAListenerThatPlaysOrStopsEndsTheStep) {
  // act1 0..5 cues at 1 and 3; act2 10..15 cues at 10 and 11.
  struct Row {
    const char* what;
    bool stops;                 // the listener stops at the cue of frame 1, else plays act2
    bool thenSteps;             // and then steps the timeline: refused, as it delivers still
    std::vector<double> steps;  // in frames
    std::vector<int> frames;    // after each step
    const char* heard;
    bool playing;
  };
  const Row rows[] = {
      {"frame by frame", false, false, {1, 1, 1}, {10, 11, 12}, "1 a; 10 start2; 11 b", true},
      {"a large step", false, false, {10, 1}, {10, 11}, "1 a; 10 start2; 11 b", true},
      {"a stop", true, false, {1, 1}, {1, 1}, "1 a", false},
      {"a stop in a large step", true, false, {10, 1}, {1, 1}, "1 a", false},
      {"a play, then a step", false, true, {1, 1, 1}, {10, 11, 12}, "1 a; 10 start2; 11 b", true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Player p("1: a; 3: c; 10: start2; 11: b", {{"act1", 0, 5}, {"act2", 10, 15}});
    bool once = false;
    p.listen([&](std::string_view, int f) {
      if (f != 1 || once) return;
      once = true;
      if (row.stops)
        p.tl.stop();
      else
        p.tl.play("act2");
      if (row.thenSteps) p.tl.step(1.0 / kFramesPerSecond);
    });
    p.tl.play("act1");
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      p.tl.step(row.steps[i] / kFramesPerSecond);
      EXPECT_EQ(p.tl.currentFrame(), row.frames[i]) << "step " << i;
    }
    EXPECT_EQ(p.heard(), row.heard);
    EXPECT_EQ(p.tl.playing(), row.playing);
  }
  // The same from the cue of a clip's first frame, as `play` delivers it: a step after the
  // listener's own play is refused there too.
  Player p("1: a; 3: c; 10: start2; 11: b", {{"act1", 0, 5}, {"act2", 10, 15}});
  p.listen([&](std::string_view, int f) {
    if (f != 10) return;
    p.tl.play("act1");
    p.tl.step(1.0 / kFramesPerSecond);
  });
  p.tl.play("act2");
  EXPECT_EQ(p.tl.currentFrame(), 0);
  EXPECT_EQ(p.heard(), "10 start2");
}

TEST(Api, RuntimeTimelineHugeAndInvalidStepsStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* clip;
    bool loop;
    double seconds;
    int frame;
    const char* heard;  // after the clip's own first-frame cue
    bool playing;
  };
  const Row rows[] = {
      // Once: to the end, each cue once.
      {"act1", false, 1e6, 6, "1 a; 2 b; 3 ; 6 c", false},
      {"act1", false, inf, 6, "1 a; 2 b; 3 ; 6 c", false},
      {"act1", false, std::numeric_limits<double>::max(), 6, "1 a; 2 b; 3 ; 6 c", false},
      // Nothing at all.
      {"act1", false, nan, 0, "", true},
      {"act1", false, -1, 0, "", true},
      {"act1", false, -inf, 0, "", true},
      {"act1", true, nan, 0, "", true},
      // Looping: one pass, plus the remainder of the passes.
      {"act1", true, inf, 0, "1 a; 2 b; 3 ; 6 c; 0 start", true},
      {"act2", true, inf, 2, "3 ; 2 b", true},
      {"act2", true, 1e6, 2, "3 ; 2 b", true},                 // a whole number of passes
      {"act2", true, 1e6 + 1.5 / 60, 3, "3 ; 2 b; 3 ", true},  // and one frame more
  };
  for (auto& row : rows) {
    std::ostringstream what;
    what << row.clip << (row.loop ? " looping, " : ", ") << row.seconds << " s";
    SCOPED_TRACE(what.str());
    Player p("0: start; 1: a; 2: b; 3: \"\"; 6: c", {{"act1", 0, 6}, {"act2", 2, 3}});
    p.tl.play(row.clip, row.loop);
    p.events.clear();
    p.tl.step(row.seconds);
    EXPECT_EQ(p.tl.currentFrame(), row.frame);
    EXPECT_EQ(p.heard(), row.heard);
    EXPECT_EQ(p.tl.playing(), row.playing);
  }
  // A loop goes on from where a huge step left it.
  Player p("0: start; 1: a", {{"act1", 0, 6}});
  p.tl.play("act1", true);
  p.tl.step(inf);
  p.events.clear();
  p.tl.step(1.0 / 60);
  EXPECT_EQ(p.tl.currentFrame(), 1);
  EXPECT_EQ(p.heard(), "1 a");
}

namespace {

// Driving code at random: instances made and dropped, nodes moved, removed and dropped,
// clips played, stopped and sped from listeners and from outside, steps of every size, taps,
// re-placement, lookups. Every node stays reachable only through what holds it, so that at
// the end, with everything dropped, nothing is left.
class Stress {
 public:
  explicit Stress(unsigned seed, const std::vector<std::string>& modules)
      : rng_(seed), modules_(modules) {}

  void run(int operations) {
    for (int i = 0; i < operations; ++i) operation(next());
    instances_.clear();
    loose_.clear();
    for (auto& w : made_) EXPECT_TRUE(w.expired()) << "a node outlived everything that held it";
  }

 private:
  struct Played {
    int start = 0, end = 0, last = -1;
    bool loop = false;
  };

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  // The next operation: steps and plays most often.
  std::size_t next() {
    static const std::size_t kOps[] = {0, 0, 1, 2, 3,  4,  5,  6,  6,  6,  6,  7,  8,
                                       9, 9, 9, 9, 10, 10, 10, 11, 12, 13, 14, 15, 16};
    return kOps[pick(std::size(kOps))];
  }
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  // Every node of a tree, and every timeline its nodes run.
  static void collect(Node& n, std::vector<Node*>& nodes, std::vector<Timeline*>& timelines) {
    nodes.push_back(&n);
    if (n.runningTimeline()) timelines.push_back(n.runningTimeline().get());
    for (auto& c : n.children()) collect(*c, nodes, timelines);
  }
  Node* anyNode() {
    if (instances_.empty()) return nullptr;
    std::vector<Node*> nodes;
    std::vector<Timeline*> timelines;
    collect(*instances_[pick(instances_.size())].root, nodes, timelines);
    return nodes[pick(nodes.size())];
  }
  TimelinePtr anyTimeline() {
    if (instances_.empty()) return nullptr;
    auto& r = instances_[pick(instances_.size())];
    std::vector<Node*> nodes;
    std::vector<Timeline*> timelines;
    collect(*r.root, nodes, timelines);
    if (timelines.empty() || chance(30)) return r.animation;
    for (Node* n : nodes)
      if (n->runningTimeline().get() == timelines[pick(timelines.size())])
        return n->runningTimeline();
    return r.animation;
  }

  void play(Timeline& t, bool loop) {
    if (t.clips().empty()) return;
    auto& c = t.clips()[pick(t.clips().size())];
    played_[&t] = {c.startIndex, c.endIndex, -1, loop};
    t.play(c.name, loop);
  }

  // What a listener does, now and then, besides checking the event it hears.
  void listen(const TimelinePtr& t) {
    std::weak_ptr<Timeline> weak = t;
    t->setEventListener([this, weak](std::string_view, int frame) {
      auto self = weak.lock();
      ASSERT_TRUE(self);
      auto it = played_.find(self.get());
      if (it != played_.end()) {
        auto& p = it->second;
        EXPECT_GE(frame, p.start);
        EXPECT_LE(frame, p.end);
        if (!p.loop) {
          EXPECT_GT(frame, p.last) << "an event repeated or out of order";
        }
        p.last = frame;
      }
      if (depth_ > 2 || !chance(20)) return;
      ++depth_;
      operation(next());
      --depth_;
    });
  }

  void operation(std::size_t op) {
    static const double kSteps[] = {0,
                                    1.0 / 60,
                                    0.01,
                                    0.5,
                                    10,
                                    1e6,
                                    -1,
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
    switch (op) {
      case 0:  // a new instance
        if (instances_.size() < 6) {
          instances_.push_back(create(modules_[pick(modules_.size())]));
          auto& r = instances_.back();
          if (chance(50)) r.root->runTimeline(r.animation);  // as an embedding layout does
          std::vector<Node*> nodes;
          std::vector<Timeline*> timelines;
          collect(*instances_.back().root, nodes, timelines);
          for (Node* n : nodes) made_.push_back(n->weak_from_this());
        }
        break;
      case 1:  // an instance dropped
        if (!instances_.empty())
          instances_.erase(instances_.begin() + static_cast<long>(pick(instances_.size())));
        break;
      case 2:  // a lookup, by a name of the tree or by none
        if (Node* n = anyNode(); n && !instances_.empty())
          instances_[pick(instances_.size())].node(chance(80) ? n->name : "nothing here");
        break;
      case 3:  // a node taken out and kept
        if (Node* n = anyNode(); n && n->parent() && loose_.size() < 20) {
          loose_.push_back(n->shared_from_this());
          n->removeFromParent();
        }
        break;
      case 4:  // a node kept, put back anywhere, or a root put under another tree
        if (Node* at = anyNode()) {
          NodePtr child = !loose_.empty() && chance(60) ? loose_[pick(loose_.size())]
                          : instances_.empty()          ? nullptr
                                                        : instances_[pick(instances_.size())].root;
          at->addChild(child);
        }
        break;
      case 5:  // a node kept, dropped
        if (!loose_.empty()) loose_.erase(loose_.begin() + static_cast<long>(pick(loose_.size())));
        break;
      case 6:
        if (auto t = anyTimeline()) {
          listen(t);
          play(*t, chance(40));
        }
        break;
      case 7:
        if (auto t = anyTimeline()) t->stop();
        break;
      case 8: {
        static const double kSpeeds[] = {0, 0.5, 1, 3, 1e-9, 1e6};
        if (auto t = anyTimeline()) t->timeSpeed = kSpeeds[pick(6)];
        break;
      }
      case 9:
      case 10:  // steps, the most common operation; a listener may drop the instance
        if (!instances_.empty())
          instances_[pick(instances_.size())].root.get()->update(kSteps[pick(9)]);
        break;
      case 11:
        if (!instances_.empty())
          hitTest(*instances_[pick(instances_.size())].root,
                  {static_cast<double>(pick(1200)) - 100, static_cast<double>(pick(900)) - 100});
        break;
      case 12:
        if (!instances_.empty()) {
          auto& root = *instances_[pick(instances_.size())].root;
          root.size = {static_cast<double>(pick(2000)), static_cast<double>(pick(2000))};
          relayout(root);
        }
        break;
      case 13:  // a timeline run by another node, or by none
        if (Node* n = anyNode()) n->runTimeline(chance(70) ? anyTimeline() : nullptr);
        break;
      case 14:
        if (auto t = anyTimeline(); t && t->duration >= 0)
          t->gotoFrame(static_cast<int>(pick(static_cast<std::size_t>(t->duration) + 2)));
        break;
      case 15:  // a listener cleared
        if (auto t = anyTimeline()) t->setEventListener(nullptr);
        break;
      case 16:  // the lookup cache cleared, or a timeline's playhead read
        if (!instances_.empty()) {
          auto& r = instances_[pick(instances_.size())];
          if (chance(50))
            r.root->values.clear();
          else
            (void)r.animation->currentFrame();
        }
        break;
    }
  }

  std::mt19937 rng_;
  const std::vector<std::string>& modules_;
  std::vector<LayoutResult> instances_;
  std::vector<NodePtr> loose_;
  std::vector<std::weak_ptr<Node>> made_;
  std::map<const Timeline*, Played> played_;
  int depth_ = 0;
};

}  // namespace

TEST(Api, SeededStressStaysSound) {
  std::vector<std::string> modules;
  for (auto& m : innerOf(Library::shared()).registry().modules())
    if (m.error.empty()) modules.push_back(m.path);
  ASSERT_FALSE(modules.empty());
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Stress(seed, modules).run(400);
    if (::testing::Test::HasFailure()) break;
  }
}
