/*
 * Tests an ordered list of signal nodes through a probe that logs the calls it gets. The chain
 * owns its nodes, so tests take a raw pointer before moving a node in and use it to compare
 * identity and read what the probe recorded. Adding or inserting a node prepares it at once with
 * the chain's current rate and block size. Index errors are answered with null, an unchanged list
 * or the node handed back.
 */
#include "engine/SignalChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records what the chain does to it into a shared log.
class ProbeNode : public SignalNode
{
public:
    ProbeNode(int idIn, std::vector<std::string>* logIn) : id(idIn), log(logIn) {}

    void process(float* buffer, int n) override
    {
        ++processCalls;
        // Not a plain gain, so the result tells how many passes were made: 1 becomes 3 after one
        // and 7 after two.
        for (int i = 0; i < n; ++i)
            buffer[i] = buffer[i] * 2.0f + 1.0f;
        note("process");
    }
    void prepare(double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
        note("prepare");
    }
    void reset() override { note("reset"); }
    juce::String getName() const override { return "Probe"; }
    void setFrequency(float hz) override
    {
        frequency = hz;
        note("freq");
    }
    void noteOn(float v) override
    {
        velocity = v;
        note("on");
    }
    void noteOff() override { note("off"); }

    int id;
    std::vector<std::string>* log;
    int processCalls = 0;
    // Zero rate and block mean that prepare was never called, which the out-of-range replace test
    // relies on.
    double preparedRate = 0.0;
    int preparedBlock = 0;
    float frequency = 0.0f;
    float velocity = 0.0f;

private:
    // Joins the call name and the node's id, as in "freq1", so one shared log shows both the calls
    // and the node order. A null log turns this off.
    void note(const char* what)
    {
        if (log != nullptr)
            log->push_back(std::string(what) + std::to_string(id));
    }
};

std::unique_ptr<ProbeNode> probe(int id, std::vector<std::string>* log = nullptr)
{
    return std::make_unique<ProbeNode>(id, log);
}
} // namespace

TEST(SignalChain, GetNodeOutsideTheListGivesNull)
{
    SignalChain chain;
    EXPECT_EQ(chain.getNode(0), nullptr);
    EXPECT_EQ(chain.getNode(-1), nullptr);

    chain.addNode(probe(0));
    chain.addNode(probe(1));
    EXPECT_NE(chain.getNode(1), nullptr);
    EXPECT_EQ(chain.getNode(-1), nullptr);
    // The size is one past the last valid index, so it must give null as well.
    EXPECT_EQ(chain.getNode(chain.size()), nullptr);
}

TEST(SignalChain, NodeAddedBeforeAnyPrepareGetsTheDefaults)
{
    SignalChain chain;
    auto node = probe(0);
    auto* raw = node.get();
    chain.addNode(std::move(node));
    EXPECT_DOUBLE_EQ(raw->preparedRate, 44100.0);
    EXPECT_EQ(raw->preparedBlock, 512);

    // Reaches the node already in the list and is remembered for the one inserted after it.
    chain.prepare(48000.0, 256);
    auto later = probe(1);
    auto* laterRaw = later.get();
    chain.insertNode(0, std::move(later));
    EXPECT_DOUBLE_EQ(laterRaw->preparedRate, 48000.0);
    EXPECT_EQ(laterRaw->preparedBlock, 256);
    EXPECT_DOUBLE_EQ(raw->preparedRate, 48000.0);
    EXPECT_EQ(chain.getNode(0), laterRaw);
}

TEST(SignalChain, ReplaceOutOfRangeHandsBackTheSameUnpreparedNode)
{
    SignalChain chain;
    chain.addNode(probe(0));
    std::unique_ptr<SignalNode> node = probe(7);
    auto* raw = static_cast<ProbeNode*>(node.get());
    // With one node in the list, 1 is the first index past the end. A refused node comes back to
    // the caller untouched and is offered again in the next round, so raw stays valid throughout.
    for (int index : { -1, 1, 5 })
    {
        auto back = chain.replaceNode(index, std::move(node));
        ASSERT_EQ(back.get(), raw);
        EXPECT_EQ(raw->preparedBlock, 0);
        EXPECT_EQ(chain.size(), 1);
        node = std::move(back);
    }
}

TEST(SignalChain, ReplaceInRangePreparesTheNewNodeAndReturnsTheOld)
{
    SignalChain chain;
    chain.prepare(96000.0, 128);
    chain.addNode(probe(0));
    chain.addNode(probe(1));
    // Still safe to compare after the replacement, because the returned pointer then owns the old
    // node.
    auto* old = chain.getNode(1);
    auto node = probe(2);
    auto* raw = node.get();
    auto back = chain.replaceNode(1, std::move(node));
    EXPECT_EQ(back.get(), old);
    EXPECT_EQ(chain.getNode(1), raw);
    EXPECT_DOUBLE_EQ(raw->preparedRate, 96000.0);
    EXPECT_EQ(chain.size(), 2);
}

TEST(SignalChain, InsertRemoveAndMoveKeepTheOrder)
{
    SignalChain chain;
    ProbeNode* nodes[4];
    for (int i = 0; i < 4; ++i)
    {
        auto n = probe(i);
        nodes[i] = n.get();
        chain.addNode(std::move(n));
    }

    // The target is the index the node has after the move: node 0 ends up last and the others
    // shift down by one.
    chain.moveNode(0, 3); // 1 2 3 0
    EXPECT_EQ(chain.getNode(0), nodes[1]);
    EXPECT_EQ(chain.getNode(3), nodes[0]);
    // Four nodes make 3 the last valid target, so 4 is refused and not treated as the end.
    chain.moveNode(0, 4); // out of range: unchanged
    chain.moveNode(-1, 0);
    EXPECT_EQ(chain.getNode(0), nodes[1]);

    // Index 1 now holds node 2, because the earlier move shifted the list. Ownership goes to the
    // caller.
    auto removed = chain.removeNode(1); // 1 3 0
    EXPECT_EQ(removed.get(), nodes[2]);
    EXPECT_EQ(chain.size(), 3);
    EXPECT_EQ(chain.removeNode(3), nullptr);
    EXPECT_EQ(chain.removeNode(-1), nullptr);

    chain.insertNode(99, probe(9)); // beyond the end appends
    EXPECT_EQ(static_cast<ProbeNode*>(chain.getNode(3))->id, 9);
    // A negative index also appends and does not insert at the front: probe 8 lands at index 4,
    // behind probe 9.
    chain.insertNode(-4, probe(8));
    EXPECT_EQ(static_cast<ProbeNode*>(chain.getNode(4))->id, 8);
}

TEST(SignalChain, BroadcastsReachEveryNodeInListOrder)
{
    std::vector<std::string> log;
    SignalChain chain;
    chain.addNode(probe(0, &log));
    chain.addNode(probe(1, &log));
    // Adding the nodes has already logged their prepare calls, which would otherwise come first in
    // the comparison.
    log.clear();

    chain.setFrequency(220.0f);
    chain.noteOn(0.5f);
    chain.noteOff();
    chain.resetAll();
    chain.prepare(22050.0, 64);
    // One broadcast reaches both nodes before the next begins, so the entries come in pairs by
    // call and not grouped by node.
    const std::vector<std::string> expected { "freq0", "freq1", "on0", "on1", "off0", "off1",
                                              "reset0", "reset1", "prepare0", "prepare1" };
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(static_cast<ProbeNode*>(chain.getNode(1))->frequency, 220.0f);
    EXPECT_FLOAT_EQ(static_cast<ProbeNode*>(chain.getNode(0))->velocity, 0.5f);

    float buffer[2] = { 1.0f, 2.0f };
    chain.processAll(buffer, 2); // (x * 2 + 1) twice
    EXPECT_FLOAT_EQ(buffer[0], 7.0f);
    EXPECT_FLOAT_EQ(buffer[1], 11.0f);
}

// With no nodes the samples must pass through unchanged, also when both channels share one buffer.
TEST(SignalChain, BroadcastsOnAnEmptyChainDoNothing)
{
    SignalChain chain;
    float buffer[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    chain.processAll(buffer, 4);
    chain.processAllStereo(buffer, buffer, 4);
    chain.resetAll();
    chain.noteOn(1.0f);
    chain.noteOff();
    chain.setFrequency(1.0f);
    EXPECT_EQ(chain.size(), 0);
    EXPECT_FLOAT_EQ(buffer[3], 4.0f);
}

// The probe does not override processStereo, so this runs the base class version. With a shared
// buffer, a second pass would turn 1 into 7 instead of 3.
TEST(SignalNode, DefaultStereoProcessesASharedBufferOnceAndCopiesOtherwise)
{
    ProbeNode node(0, nullptr);
    float shared[2] = { 1.0f, 2.0f };
    node.processStereo(shared, shared, 2);
    EXPECT_EQ(node.processCalls, 1);
    EXPECT_FLOAT_EQ(shared[0], 3.0f);
    EXPECT_FLOAT_EQ(shared[1], 5.0f);

    // The right channel starts with values that must vanish: it gets a copy of the processed left.
    // Processing it on its own would give -17.
    float l[2] = { 1.0f, 2.0f }, r[2] = { -9.0f, -9.0f };
    node.processStereo(l, r, 2);
    EXPECT_FLOAT_EQ(r[0], 3.0f);
    EXPECT_FLOAT_EQ(r[1], 5.0f);
    EXPECT_FALSE(node.isGenerator());
}
