"""A small Newick reader for the tests: leaf names and branch lengths."""


def parse(text):
    """(leaf names in order, {name: distance from the root}) of a Newick tree."""
    text = text.strip()
    assert text.endswith(";"), "Newick ends with ';'"
    position = 0
    leaves, depth_of = [], {}

    def name():
        nonlocal position
        if text[position] == "'":
            position += 1
            out = []
            while True:
                if text[position] == "'":
                    if text[position + 1:position + 2] == "'":
                        out.append("'")
                        position += 2
                        continue
                    position += 1
                    return "".join(out)
                out.append(text[position])
                position += 1
        start = position
        while text[position] not in ",():;":
            position += 1
        return text[start:position]

    def length():
        nonlocal position
        if text[position] != ":":
            return 0.0
        position += 1
        start = position
        while text[position] not in ",();":
            position += 1
        return float(text[start:position])

    def subtree(depth):
        nonlocal position
        if text[position] == "(":
            position += 1
            children = []
            while True:
                children.append(subtree_with_length(depth))
                if text[position] == ",":
                    position += 1
                    continue
                assert text[position] == ")"
                position += 1
                break
            name()  # an internal label, if any
            return children
        leaf = name()
        leaves.append(leaf)
        return leaf

    def subtree_with_length(depth):
        nonlocal position
        start = len(leaves)
        node = subtree(depth)
        branch = length()
        assert branch >= 0
        for leaf in leaves[start:]:
            depth_of[leaf] = depth_of.get(leaf, 0.0) + branch
        return node

    subtree(0.0)
    assert text[position] == ";"
    return leaves, depth_of
