/*
 * Keeps slots in a sequence as a treap with subtree sizes, which gives insertion, removal and
 * lookup by position in logarithmic expected time, and carries marks on single slots or ranges of
 * ranks. No keys are stored: a slot's place in the tree is its order. A mark is a stamp equal to
 * the current generation, so raising the generation drops them all. A whole marked subtree carries
 * one tag on its top node, and changes to the tree push such tags down along their path first.
 */
#include "terminal/tables/RankTree.h"

#include <algorithm>

namespace kestra::tables::detail {

// The seed is not reset, so new nodes continue the sequence of priorities.
void RankTree::Clear()
{
    m_nodes.clear();
    m_root = kNil;
    m_hasMarks = false;
    ++m_generation;
}

uint32_t RankTree::NextPriority()
{
    // xorshift32: cheap, and good enough to keep the treap balanced.
    uint32_t x = m_seed;
    // The seed must not be 0: the three steps would give 0 again each time, all priorities would
    // be equal and the tree would lose its balance.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_seed = x;
    return x;
}

void RankTree::PrepareSlot(uint32_t slot)
{
    // Growing may move the nodes, so references taken before this call are no longer valid;
    // InsertAt calls it before it takes any.
    if (slot >= m_nodes.size()) m_nodes.resize(static_cast<size_t>(slot) + 1);
    Node& n = m_nodes[slot];
    // A slot may be used again after Erase, so old links and stamps are wiped.
    n = Node{};
    n.size = 1;
    n.priority = NextPriority();
}

void RankTree::PushMark(uint32_t n)
{
    Node& a = m_nodes[n];
    // The tag stands for the whole subtree. The node takes its share in `self` and each child gets
    // a tag for its own part, so the set of marked slots stays the same.
    if (a.tag == m_generation) {
        a.self = m_generation;
        if (a.left != kNil) m_nodes[a.left].tag = m_generation;
        if (a.right != kNil) m_nodes[a.right].tag = m_generation;
    }
    // 0 is never the current generation after ClearMarks, so it means no tag.
    a.tag = 0;
}

// Collects the path from the slot upward, then pushes from the root downward. The other way round,
// a tag from above would land on nodes that were already done.
void RankTree::PushPathTo(uint32_t n)
{
    m_path.clear();
    for (uint32_t x = n; x != kNil; x = m_nodes[x].parent)
        m_path.push_back(x);
    for (size_t i = m_path.size(); i-- > 0;)
        Push(m_path[i]);
}

// Swaps a node with its parent without changing the sequence: the subtree between the two changes
// sides. The node must have a parent.
void RankTree::RotateUp(uint32_t x)
{
    const uint32_t p = m_nodes[x].parent;
    const uint32_t g = m_nodes[p].parent;
    if (m_nodes[p].left == x) {
        const uint32_t b = m_nodes[x].right;
        m_nodes[p].left = b;
        if (b != kNil) m_nodes[b].parent = p;
        m_nodes[x].right = p;
    } else {
        const uint32_t b = m_nodes[x].left;
        m_nodes[p].right = b;
        if (b != kNil) m_nodes[b].parent = p;
        m_nodes[x].left = p;
    }
    m_nodes[p].parent = x;
    m_nodes[x].parent = g;
    if (g == kNil) {
        m_root = x;
    } else if (m_nodes[g].left == p) {
        m_nodes[g].left = x;
    } else {
        m_nodes[g].right = x;
    }
    // The old parent is now the child, so its size has to be right before that of `x` is computed
    // from it.
    Fix(p);
    Fix(x);
}

// Hangs the new leaf on the free side of `parent`, then rotates it up until no parent has a lower
// priority.
void RankTree::LinkAndRaise(uint32_t slot, uint32_t parent, bool asLeft)
{
    if (asLeft) {
        m_nodes[parent].left = slot;
    } else {
        m_nodes[parent].right = slot;
    }
    m_nodes[slot].parent = parent;
    // Every node on the way down was pushed, so rotations move no mark.
    while (m_nodes[slot].parent != kNil && m_nodes[slot].priority > m_nodes[m_nodes[slot].parent].priority) {
        RotateUp(slot);
    }
}

// Puts the slot in so that `rank` slots come before it; a rank past the end appends. The slot must
// not be in the tree yet, because its node is reset. Tags on the path are pushed off first, so a
// slot inserted into a marked range starts unmarked.
void RankTree::InsertAt(uint32_t slot, uint32_t rank)
{
    PrepareSlot(slot);
    if (m_root == kNil) {
        m_root = slot;
        return;
    }
    uint32_t cur = m_root;
    for (;;) {
        Push(cur);
        Node& c = m_nodes[cur];
        // The new node will end up below this one whichever way the search goes, so the size can
        // be raised on the way down.
        ++c.size;
        const uint32_t leftSize = SizeOf(c.left);
        if (rank <= leftSize) {
            if (c.left == kNil) {
                LinkAndRaise(slot, cur, true);
                return;
            }
            cur = c.left;
        } else {
            // Leaves out the left subtree and this node: with 2 slots on the left, rank 5 becomes
            // rank 2 on the right.
            rank -= leftSize + 1;
            if (c.right == kNil) {
                LinkAndRaise(slot, cur, false);
                return;
            }
            cur = c.right;
        }
    }
}

void RankTree::Erase(uint32_t slot)
{
    if (!Contains(slot)) return;
    PushPathTo(slot);
    for (;;) {
        const Node& n = m_nodes[slot];
        if (n.left == kNil || n.right == kNil) break;
        // The child with the higher priority goes up, which keeps the priorities in order while
        // the slot sinks until it has at most one child.
        const uint32_t c = m_nodes[n.left].priority > m_nodes[n.right].priority ? n.left : n.right;
        // Its tag must be pushed before the rotation, or it would also cover the nodes that come
        // under it.
        Push(c);
        RotateUp(c);
    }
    Node& n = m_nodes[slot];
    const uint32_t child = n.left != kNil ? n.left : n.right;
    const uint32_t parent = n.parent;
    if (child != kNil) m_nodes[child].parent = parent;
    if (parent == kNil) {
        m_root = child;
    } else if (m_nodes[parent].left == slot) {
        m_nodes[parent].left = child;
    } else {
        m_nodes[parent].right = child;
    }
    // The slot is gone from the subtree of each of its ancestors, and no others.
    for (uint32_t x = parent; x != kNil; x = m_nodes[x].parent)
        --m_nodes[x].size;
    n = Node{};
}

// Counts what lies before the slot: its left subtree and, for each step up from a right child, the
// parent with its left subtree. The slot must be in the tree.
uint32_t RankTree::Rank(uint32_t slot) const
{
    uint32_t r = SizeOf(m_nodes[slot].left);
    for (uint32_t x = slot, p = m_nodes[x].parent; p != kNil; x = p, p = m_nodes[p].parent) {
        if (m_nodes[p].right == x) r += SizeOf(m_nodes[p].left) + 1;
    }
    return r;
}

// The reverse of Rank; a rank of Size() or more runs off the tree and gives kNil.
uint32_t RankTree::Select(uint32_t rank) const
{
    uint32_t cur = m_root;
    while (cur != kNil) {
        const uint32_t leftSize = SizeOf(m_nodes[cur].left);
        if (rank < leftSize) {
            cur = m_nodes[cur].left;
        } else if (rank == leftSize) {
            return cur;
        } else {
            rank -= leftSize + 1;
            cur = m_nodes[cur].right;
        }
    }
    return kNil;
}

uint32_t RankTree::First() const
{
    uint32_t cur = m_root;
    if (cur == kNil) return kNil;
    while (m_nodes[cur].left != kNil)
        cur = m_nodes[cur].left;
    return cur;
}

// The next slot is the leftmost of the right subtree or, without one, the first ancestor reached
// from its left side. After the last slot the result is kNil, which ends a walk begun with First.
uint32_t RankTree::Next(uint32_t slot) const
{
    uint32_t cur = m_nodes[slot].right;
    if (cur != kNil) {
        while (m_nodes[cur].left != kNil)
            cur = m_nodes[cur].left;
        return cur;
    }
    uint32_t x = slot;
    uint32_t p = m_nodes[x].parent;
    while (p != kNil && m_nodes[p].right == x) {
        x = p;
        p = m_nodes[p].parent;
    }
    return p;
}

void RankTree::BuildFromSorted(const std::vector<uint32_t>& slots)
{
    // A Cartesian tree over the random priorities: the treap these keys would
    // have grown into, built with one stack pass. A node leaves the stack once
    // its subtree is complete, and that subtree is the run of slots from the
    // start of its left subtree to the slot that pushed it out, which gives
    // its size without visiting the children again.
    uint32_t top = 0;
    // Sized for the largest slot before the loop, so the node references in it stay valid.
    for (uint32_t slot : slots)
        top = std::max(top, slot + 1);
    if (m_nodes.size() < top) m_nodes.resize(top);
    struct Open {
        uint32_t slot;
        uint32_t start;  // position of the first slot of its subtree
    };
    std::vector<Open> stack;
    stack.reserve(64);
    const auto count = static_cast<uint32_t>(slots.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = slots[i];
        Node& node = m_nodes[slot];
        node = Node{};
        node.priority = NextPriority();
        uint32_t last = kNil, start = i;
        // Priorities 5, 9, 3: the second node pops the first (size 1 - 0 = 1) and takes it as left
        // child with start 0; the third becomes its right child with start 2. At the end the sizes
        // are 3 - 0 = 3 and 3 - 2 = 1.
        while (!stack.empty() && m_nodes[stack.back().slot].priority < node.priority) {
            last = stack.back().slot;
            start = stack.back().start;
            m_nodes[last].size = i - start;
            stack.pop_back();
        }
        node.left = last;
        if (last != kNil) m_nodes[last].parent = slot;
        // This right link may be provisional: a later node of higher priority that pops this one
        // takes its place.
        if (!stack.empty()) {
            m_nodes[stack.back().slot].right = slot;
            node.parent = stack.back().slot;
        }
        stack.push_back({slot, start});
    }
    // Priorities fall from the bottom of the stack to the top, so the first entry is the root.
    m_root = stack.empty() ? kNil : stack.front().slot;
    for (const Open& open : stack)
        m_nodes[open.slot].size = count - open.start;
}

// `lo` is the rank of the first slot in the subtree of `n`. Subtrees wholly inside the range get
// one tag, so only the nodes along its two edges are visited. With seven slots in a full tree,
// ranks 1 to 5 stamp the nodes 3, 1 and 5 and tag the leaves 2 and 4.
void RankTree::MarkRec(uint32_t n, uint32_t lo, uint32_t first, uint32_t last)
{
    while (n != kNil) {
        Node& a = m_nodes[n];
        const uint32_t hi = lo + a.size - 1;
        if (hi < first || lo > last) return;
        if (first <= lo && hi <= last) {
            a.tag = m_generation;
            return;
        }
        if (a.tag == m_generation) return;
        const uint32_t own = lo + SizeOf(a.left);
        if (own >= first && own <= last) a.self = m_generation;
        // Recurse on one side, loop on the other.
        MarkRec(a.left, lo, first, last);
        lo = own + 1;
        n = a.right;
    }
}

void RankTree::MarkRange(uint32_t firstRank, uint32_t lastRank)
{
    // Only the first rank is checked against the size; a last rank past the end just marks up to
    // the last slot.
    if (m_root == kNil || firstRank > lastRank || firstRank >= Size()) return;
    MarkRec(m_root, 0, firstRank, lastRank);
    m_hasMarks = true;
}

void RankTree::MarkAll()
{
    if (m_root == kNil) return;
    m_nodes[m_root].tag = m_generation;
    m_hasMarks = true;
}

// Stamps the slot alone, so its children stay as they are and nothing has to be pushed.
void RankTree::MarkSlot(uint32_t slot)
{
    if (!Contains(slot)) return;
    m_nodes[slot].self = m_generation;
    m_hasMarks = true;
}

bool RankTree::IsMarked(uint32_t slot) const
{
    if (!m_hasMarks || !Contains(slot)) return false;
    if (m_nodes[slot].self == m_generation) return true;
    // Reading pushes nothing down, so a tag on the slot or on any ancestor has to count as a mark.
    for (uint32_t x = slot; x != kNil; x = m_nodes[x].parent) {
        if (m_nodes[x].tag == m_generation) return true;
    }
    return false;
}

void RankTree::Unmark(uint32_t slot)
{
    if (!m_hasMarks || !Contains(slot)) return;
    // A tag above would still cover the slot after its own stamp is cleared. Pushing the path
    // first moves such tags to the neighbouring subtrees, which stay marked.
    PushPathTo(slot);
    m_nodes[slot].self = 0;
}

void RankTree::ClearMarks()
{
    ++m_generation;
    if (m_generation == 0) {
        // After 2^32 generations old stamps could look current again: wipe them.
        for (Node& n : m_nodes)
            n.tag = n.self = 0;
        // Starts at 1 because 0 stands for unmarked in both stamps.
        m_generation = 1;
    }
    m_hasMarks = false;
}

}  // namespace kestra::tables::detail
