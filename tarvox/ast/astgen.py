#!/usr/bin/env python3
"""Generator of the syntax tree's per-class members.

Reads the node catalogue (nodes.def), numbers the kinds, checks the numbering and the
ranges written in the catalogue, checks the hand-written class bodies against the
catalogue, and writes the generated headers and source into the output directory.

    astgen.py --def nodes.def --out DIR --handwritten AstNodeBases.h AstNodeClasses.h ...

Any disagreement is reported as "file:line: message" and the exit status is 1, which
fails the build. Only the Python standard library is used.
"""

import argparse
import os
import re
import sys


class GenError(Exception):
    pass


class Slot:
    def __init__(self, num, name, shape, types, inherit):
        self.num = num
        self.name = name
        self.shape = shape  # 'one' | 'optional' | 'list' | '-'
        self.types = types  # list of class names; empty = any
        self.inherit = inherit


class Ptr:
    def __init__(self, member, target, required):
        self.member = member
        self.target = target  # None = any node
        self.required = required

    @property
    def name(self):
        return self.member[2:]


class NodeClass:
    def __init__(self, name, parent, abstract, line):
        self.name = name
        self.parentName = parent
        self.parent = None
        self.abstract = abstract
        self.line = line
        self.slots = {}  # own definitions, by slot number
        self.ptrs = []  # own pointer members
        self.children = []
        self.kind = None  # concrete: the kind
        self.first = None
        self.last = None
        self.declKind = None
        self.declRange = None

    def chain(self):
        c = self
        while c is not None:
            yield c
            c = c.parent

    def allPtrs(self):
        out = []
        for c in reversed(list(self.chain())):
            out.extend(c.ptrs)
        return out

    def effSlot(self, num):
        """Accessor name, allowed types and defining classes of a slot along the chain."""
        name = None
        types = None
        for c in self.chain():
            s = c.slots.get(num)
            if s is None:
                continue
            if name is None:
                name = s.name
            if not s.inherit and types is None:
                types = s.types
        if name is None:
            return None
        return name, (types or [])

    def shape(self, num):
        s = self.slots.get(num)
        return s.shape if s else 'unused'


def parseDef(path):
    classes = {}
    order = []
    cur = None
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            where = f'{path}:{lineno}'
            toks = line.split()
            if toks[0] in ('abstract', 'class'):
                m = re.fullmatch(r'(abstract|class) (Ast\w+) : (Ast\w+) (kinds?)=(\S+)', ' '.join(toks))
                if not m:
                    raise GenError(f'{where}: malformed class line')
                kind, name, parent, _, num = m.groups()
                if name in classes:
                    raise GenError(f'{where}: class {name} defined twice')
                cur = NodeClass(name, parent, kind == 'abstract', where)
                if cur.abstract:
                    a, b = num.split('..')
                    cur.declRange = (int(a), int(b))
                    if not name.startswith('AstNode'):
                        raise GenError(f'{where}: abstract class names begin with AstNode')
                else:
                    cur.declKind = int(num)
                    if name.startswith('AstNode'):
                        raise GenError(f'{where}: concrete class names do not begin with AstNode')
                classes[name] = cur
                order.append(cur)
            elif toks[0] == 'op':
                if cur is None or len(toks) != 5:
                    raise GenError(f'{where}: malformed op line')
                num = int(toks[1])
                if num < 1 or num > 4 or num in cur.slots:
                    raise GenError(f'{where}: bad or repeated slot number')
                shape = toks[3]
                if cur.abstract != (shape == '-') or shape not in ('-', 'one', 'optional', 'list'):
                    raise GenError(f'{where}: bad shape {shape}')
                inherit = toks[4] == 'inherit'
                types = [] if toks[4] in ('any', 'inherit') else toks[4].split('|')
                cur.slots[num] = Slot(num, toks[2], shape, types, inherit)
            elif toks[0] == 'ptr':
                if cur is None or len(toks) not in (3, 4) or not toks[1].startswith('m_'):
                    raise GenError(f'{where}: malformed ptr line')
                if len(toks) == 4 and toks[3] != 'required':
                    raise GenError(f'{where}: unknown ptr flag {toks[3]}')
                cur.ptrs.append(Ptr(toks[1], None if toks[2] == 'any' else toks[2], len(toks) == 4))
            else:
                raise GenError(f'{where}: unknown record {toks[0]}')
    return classes, order


def build(classes, order):
    root = NodeClass('AstNode', None, True, 'AstNode')
    classes['AstNode'] = root
    for c in order:
        if c.parentName not in classes:
            raise GenError(f'{c.line}: unknown parent {c.parentName}')
        c.parent = classes[c.parentName]
        if not c.parent.abstract:
            raise GenError(f'{c.line}: parent {c.parentName} is concrete')
        c.parent.children.append(c)
    # Kind numbering: pre-order from AstNode, concrete subclasses first in byte order,
    # then the abstract subclasses in byte order.
    counter = [0]
    concrete = []

    def number(c):
        c.first = counter[0]
        for k in sorted((x for x in c.children if not x.abstract), key=lambda x: x.name.encode()):
            k.kind = k.first = k.last = counter[0]
            counter[0] += 1
            concrete.append(k)
        for k in sorted((x for x in c.children if x.abstract), key=lambda x: x.name.encode()):
            number(k)
        c.last = counter[0] - 1

    number(root)
    for c in order:
        if c.abstract and c.declRange != (c.first, c.last):
            raise GenError(f'{c.line}: range {c.declRange[0]}..{c.declRange[1]} disagrees with the '
                           f'numbering {c.first}..{c.last}')
        if not c.abstract and c.declKind != c.kind:
            raise GenError(f'{c.line}: kind {c.declKind} disagrees with the numbering {c.kind}')
        if c.abstract and c.first > c.last:
            raise GenError(f'{c.line}: abstract class without concrete classes')
    # Types and slot definitions must be known classes and narrow along the chain.
    for c in order:
        for s in c.slots.values():
            for t in s.types:
                if t not in classes:
                    raise GenError(f'{c.line}: slot {s.num} names unknown class {t}')
            if s.inherit and (c.parent.effSlot(s.num) is None):
                raise GenError(f'{c.line}: slot {s.num} inherits from no ancestor')
            par = c.parent.effSlot(s.num)
            if par and par[1] and s.types:
                for t in s.types:
                    tc = classes[t]
                    if not any(classes[p].first <= tc.first and tc.last <= classes[p].last for p in par[1]):
                        raise GenError(f'{c.line}: slot {s.num} type {t} is not within the parent\'s')
        for p in c.ptrs:
            if p.target and p.target not in classes:
                raise GenError(f'{c.line}: pointer member {p.member} names unknown class {p.target}')
        names = [p.member for p in c.allPtrs()]
        if len(set(names)) != len(names):
            raise GenError(f'{c.line}: pointer member declared twice along the chain')
        if not c.abstract:
            accessors = [c.effSlot(n)[0] for n in range(1, 5) if c.effSlot(n)]
            if len(set(accessors)) != len(accessors):
                raise GenError(f'{c.line}: accessor names are not unique')
            for n in range(1, 5):
                if c.effSlot(n) and n not in c.slots:
                    raise GenError(f'{c.line}: slot {n} is defined by an ancestor but has no shape here')
    return root, concrete


HEAD_RE = re.compile(r'^\s*class\s+(Ast\w+)\s*(final)?\s*:\s*public\s+(Ast\w+)\s*\{')


def scanHandwritten(paths, classes):
    """Class heads of the hand-written bodies, checked against the catalogue."""
    found = {}
    for path in paths:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        lines = text.split('\n')
        for i, line in enumerate(lines):
            m = HEAD_RE.match(line)
            if not m:
                continue
            name, final, parent = m.groups()
            where = f'{path}:{i + 1}'
            c = classes.get(name)
            if c is None or c.name == 'AstNode':
                raise GenError(f'{where}: class {name} is not in the node catalogue')
            if c.parentName != parent:
                raise GenError(f'{where}: {name} derives from {parent}, the catalogue says {c.parentName}')
            if bool(final) == c.abstract:
                raise GenError(f'{where}: {name} must {"not " if c.abstract else ""}be final')
            if name in found:
                raise GenError(f'{where}: {name} has a second hand-written body')
            # The body must carry its generated members.
            depth = 0
            body = []
            for j in range(i, len(lines)):
                body.append(lines[j])
                depth += lines[j].count('{') - lines[j].count('}')
                if depth <= 0 and j > i:
                    break
            bodyText = '\n'.join(body)
            if f'TQ_ASTGEN_MEMBERS_{name};' not in bodyText:
                raise GenError(f'{where}: {name} lacks TQ_ASTGEN_MEMBERS_{name};')
            for p in c.allPtrs():
                if re.search(r'\b' + p.member + r'\b\s*[=;{]', bodyText):
                    raise GenError(f'{where}: {name} declares the generated pointer member {p.member}')
            found[name] = where
    for c in classes.values():
        if c.abstract and c.name != 'AstNode' and c.name not in found:
            raise GenError(f'{c.line}: abstract class {c.name} has no hand-written body')
    return found


def typeTest(types, arg):
    return ' || '.join(f'privateTypeTest<{t}>({arg})' for t in types)


def ctype(types):
    return types[0] if len(types) == 1 else 'AstNode'


def ucfirst(s):
    return s[0].upper() + s[1:]


class Writer:
    def __init__(self, path):
        self.path = path
        self.lines = []

    def __call__(self, text=''):
        self.lines.extend(text.split('\n'))

    @property
    def lineno(self):
        return len(self.lines)

    def save(self):
        text = '\n'.join(self.lines) + '\n'
        try:
            with open(self.path, encoding='utf-8') as f:
                if f.read() == text:
                    return
        except OSError:
            pass
        with open(self.path, 'w', encoding='utf-8') as f:
            f.write(text)


BANNER = '// Generated by tarvox/ast/astgen.py from nodes.def. Do not edit.'


def ptrAccessorClash(c):
    names = {c.effSlot(n)[0] for n in range(1, 5) if c.effSlot(n)}
    return names


def writeTypes(out, root, order, concrete):
    w = Writer(os.path.join(out, 'AstTypes__gen.h'))
    w(f'#pragma once\n{BANNER}\n\n#include <cstdint>\n')
    w('// Node kinds: one per concrete class, numbered so that each abstract class covers one range.')
    w('enum class TNType : uint16_t {')
    for c in concrete:
        w(f'    {c.name} = {c.kind},')
    w('};')
    w(f'inline constexpr int TN_TYPE_COUNT = {len(concrete)};\n')
    w('class AstNode;')
    for c in sorted(order, key=lambda x: x.name.encode()):
        w(f'class {c.name};')
    w('\n// Kind range of every class; a concrete class covers its own kind alone.')
    w('template <typename T> struct TNRange;')
    w(f'template <> struct TNRange<AstNode> {{ static constexpr uint16_t first = 0, last = {root.last}; }};')
    for c in order:
        w(f'template <> struct TNRange<{c.name}> {{ static constexpr uint16_t first = {c.first}, last = {c.last}; }};')
    w('\n// Per-kind table of the operand slots: class name, shapes (0 unused, 1 one, 2 list,')
    w('// 3 optional) and accessor names.')
    w('struct TNOperandInfo {\n    const char* className;\n    uint8_t shapes[4];\n    const char* names[4];\n};')
    w('extern const TNOperandInfo tnOperandTable[TN_TYPE_COUNT];')
    w('extern const char* const tnTypeNames[TN_TYPE_COUNT];')
    w.save()


def writeMembers(out, root, order, concrete, hand):
    w = Writer(os.path.join(out, 'AstMembers__gen.h'))
    w(f'#pragma once\n{BANNER}\n')
    w('// Per class: the slot accessors, the pointer members with their accessors and the')
    w('// declarations of the generated virtual members. Expanded inside each class body.\n')
    for c in order:
        body = []
        if c.abstract:
            body.append(f'protected: {c.name}(TNType t, FileLine* fl) : {c.parentName}{{t, fl}} {{}}')
            body.append(f'{c.name}(const {c.name}&) = default;')
            body.append('public:')
        else:
            body.append(f'public: static constexpr TNType s_type = TNType::{c.name};')
            body.append(f'{c.name}* clone() const override {{ return new {c.name}{{*this}}; }}')
            body.append('void accept(TNVisitorConst& v) override;')
            body.append('bool rejectsReplacement(const AstNode* oldp, const AstNode* newp) const override;')
        body.append('const char* brokenCheckGen() const override;')
        if c.ptrs or not c.abstract:
            body.append('void forEachPointerMember(const std::function<void(AstNode**, const char*)>& fn) override;')
            body.append('void relinkPointerMembers() override;')
        slots = range(1, 5)
        for n in slots:
            s = c.slots.get(n)
            if s is None:
                continue
            name, types = c.effSlot(n)
            t = ctype(types)
            body.append(f'{t}* {name}() const;')
            if s.shape == 'list' or (c.abstract and False):
                body.append(f'void add{ucfirst(name)}({t}* nodep);')
            else:
                body.append(f'void {name}({t}* nodep);')
        slotNames = ptrAccessorClash(c)
        for p in c.ptrs:
            t = p.target or 'AstNode'
            acc = p.name if p.name not in slotNames else p.name + 'Ptr'
            body.append(f'private: {t}* {p.member} = nullptr;')
            body.append(f'public: {t}* {acc}() const {{ return {p.member}; }}')
            body.append(f'void {acc}({t}* nodep) {{ {p.member} = nodep; }}')
        w(f'#define TQ_ASTGEN_MEMBERS_{c.name} \\')
        for b in body:
            w(f'    {b} \\')
        w('    static_assert(true, "")\n')
    w.save()

    w = Writer(os.path.join(out, 'AstPlain__gen.h'))
    w(f'#pragma once\n{BANNER}\n')
    w('// Concrete classes without a hand-written body.')
    for c in concrete:
        if c.name in hand:
            continue
        w(f'class {c.name} final : public {c.parentName} {{')
        w(f'public:\n    explicit {c.name}(FileLine* fl) : {c.parentName}{{TNType::{c.name}, fl}} {{}}')
        w(f'    TQ_ASTGEN_MEMBERS_{c.name};\n}};')
    w.save()

    w = Writer(os.path.join(out, 'AstAccessors__gen.h'))
    w(f'#pragma once\n{BANNER}\n')
    w('// Slot accessors; defined once every class is complete.')
    for c in order:
        for n in range(1, 5):
            s = c.slots.get(n)
            if s is None:
                continue
            name, types = c.effSlot(n)
            t = ctype(types)
            w(f'inline {t}* {c.name}::{name}() const {{ return static_cast<{t}*>(op{n}p()); }}')
            if s.shape == 'list':
                w(f'inline void {c.name}::add{ucfirst(name)}({t}* nodep) {{ addOp{n}p(nodep); }}')
            else:
                w(f'inline void {c.name}::{name}({t}* nodep) {{ setOp{n}p(nodep); }}')
    w.save()


def writeVisitor(out, order):
    w = Writer(os.path.join(out, 'AstVisitor__gen.h'))
    w(f'{BANNER}\n// Inside the body of TNVisitorConst: one visit per class, in name order.')
    for c in sorted(order, key=lambda x: x.name.encode()):
        w(f'virtual void visit({c.name}* nodep);')
    w.save()


def writeSource(out, root, order, concrete, hand):
    w = Writer(os.path.join(out, 'AstGen__gen.cpp'))
    w(f'{BANNER}\n')
    w('#include "AstNodes.h"\n#include "TNVisitor.h"\n#include "AstJson.h"\n')
    w('#include <cstring>\n#include <map>\n#include <string>\n')
    w('#define TQ_GEN_STR2(x) #x\n#define TQ_GEN_STR(x) TQ_GEN_STR2(x)')
    w('#define TQ_GEN_BROKEN(cond) \\\n    do { \\\n        if (cond) return "\'" #cond "\' @ " __FILE__ ":" TQ_GEN_STR(__LINE__); \\\n    } while (false)\n')
    w('const char* const tnTypeNames[TN_TYPE_COUNT] = {')
    for c in concrete:
        w(f'    "{c.name[3:].upper()}",')
    w('};\n')
    w('const TNOperandInfo tnOperandTable[TN_TYPE_COUNT] = {')
    shapeNum = {'unused': 0, 'one': 1, 'list': 2, 'optional': 3}
    for c in concrete:
        shapes = ', '.join(str(shapeNum[c.shape(n)]) for n in range(1, 5))
        names = ', '.join('"' + (c.effSlot(n)[0] if c.effSlot(n) else f'op{n}p') + '"' for n in range(1, 5))
        w(f'    {{"{c.name}", {{{shapes}}}, {{{names}}}}},')
    w('};\n')
    # Visitor defaults: each class falls back to its direct base.
    for c in order:
        w(f'void TNVisitorConst::visit({c.name}* nodep) {{ visit(static_cast<{c.parentName}*>(nodep)); }}')
    w('')
    for c in concrete:
        w(f'void {c.name}::accept(TNVisitorConst& v) {{ v.visit(this); }}')
    w('')
    # Generated consistency checks, one level per class.
    for c in order:
        w(f'const char* {c.name}::brokenCheckGen() const {{')
        if c.parentName != 'AstNode':
            w(f'    if (const char* const reasonp = {c.parentName}::brokenCheckGen()) return reasonp;')
        for p in c.ptrs:
            m = p.member
            if p.required:
                w(f'    TQ_GEN_BROKEN(!{m});')
                w(f'    TQ_GEN_BROKEN(!{m}->brokeExists());')
            else:
                w(f'    TQ_GEN_BROKEN({m} && !{m}->brokeExists());')
            if p.target:
                w(f'    TQ_GEN_BROKEN({m} && !(privateTypeTest<{p.target}>({m})));')
        for n in range(1, 5):
            s = c.slots.get(n)
            if s is None or s.inherit or not s.types:
                continue
            w(f'    TQ_GEN_BROKEN({s.name}() && !({typeTest(s.types, s.name + "()")}));')
        w(f'    return {c.name}::brokenCheckExtra();')
        w('}')
    w('')
    for c in order:
        if not (c.ptrs or not c.abstract):
            continue
        base = c.parentName
        # nearest ancestor that generated the members
        while base != 'AstNode' and not classesByName[base].ptrs:
            base = classesByName[base].parentName
        w(f'void {c.name}::forEachPointerMember(const std::function<void(AstNode**, const char*)>& fn) {{')
        if base != 'AstNode':
            w(f'    {base}::forEachPointerMember(fn);')
        for p in c.ptrs:
            w(f'    fn(reinterpret_cast<AstNode**>(&{p.member}), "{p.name}");')
        w('}')
        w(f'void {c.name}::relinkPointerMembers() {{')
        if base != 'AstNode':
            w(f'    {base}::relinkPointerMembers();')
        for p in c.ptrs:
            t = p.target or 'AstNode'
            w(f'    if ({p.member} && {p.member}->clonep()) {p.member} = static_cast<{t}*>({p.member}->clonep());')
        w('}')
    w('')
    for c in concrete:
        w(f'bool {c.name}::rejectsReplacement(const AstNode* oldp, const AstNode* newp) const {{')
        used = False
        for n in range(1, 5):
            e = c.effSlot(n)
            if not e or not e[1]:
                continue
            used = True
            w(f'    if (oldp == op{n}p() && !({typeTest(e[1], "newp")})) return true;')
        if not used:
            w('    (void)oldp;\n    (void)newp;')
        w('    return false;\n}')
    w('')
    w('// Name-to-constructor table for tests and developer tools.')
    w('AstNode* astNewByName(const std::string& className, FileLine* fl) {')
    w('    using Maker = AstNode* (*)(FileLine*);')
    w('    static const std::map<std::string, Maker> s_makers = {')
    for c in concrete:
        w(f'        {{"{c.name}", [](FileLine* f) -> AstNode* {{ return new {c.name}{{f}}; }}}},')
    w('    };')
    w('    const auto it = s_makers.find(className);')
    w('    return it == s_makers.end() ? nullptr : it->second(fl);')
    w('}')
    w.save()


classesByName = {}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--def', dest='defFile', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--handwritten', nargs='*', default=[])
    ap.add_argument('--stamp')
    args = ap.parse_args()
    try:
        classes, order = parseDef(args.defFile)
        root, concrete = build(classes, order)
        classesByName.update(classes)
        hand = scanHandwritten(args.handwritten, classes)
        os.makedirs(args.out, exist_ok=True)
        writeTypes(args.out, root, order, concrete)
        writeMembers(args.out, root, order, concrete, hand)
        writeVisitor(args.out, order)
        writeSource(args.out, root, order, concrete, hand)
        if args.stamp:
            with open(args.stamp, 'w') as f:
                f.write('ok\n')
    except GenError as e:
        print(f'{e}', file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
