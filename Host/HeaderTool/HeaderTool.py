#!/usr/bin/env python3
"""Reflection code generator: the engine's header tool, for the subset of C++ our headers use.

For every header that declares UCLASS or USTRUCT types it writes <Name>.generated.h (the bodies
that GENERATED_BODY() expands to) and <Name>.gen.cpp (the type descriptions the object system
builds classes, structs, functions and properties from, registered when the module's library
loads, and the native thunk through which reflection calls each UFUNCTION).
The headers are the one source of truth: specifiers, metadata and doc comments (tool-tips).
"""

import argparse
import os
import re
import sys

PROPERTY_FLAGS = {
    "Edit": 0x1,
    "BlueprintVisible": 0x4,
    "ExportObject": 0x8,
    "BlueprintReadOnly": 0x10,
    "EditFixedSize": 0x40,
    "DisableEditOnTemplate": 0x800,
    "Transient": 0x2000,
    "Config": 0x4000,
    "DisableEditOnInstance": 0x10000,
    "EditConst": 0x20000,
    "GlobalConfig": 0x40000,
    "InstancedReference": 0x80000,
    "DuplicateTransient": 0x200000,
    "SaveGame": 0x1000000,
    "NoClear": 0x2000000,
    "Interp": 0x200000000,
    "NonTransactional": 0x400000000,
    "AssetRegistrySearchable": 0x10000000000,
    "SimpleDisplay": 0x20000000000,
    "AdvancedDisplay": 0x40000000000,
    "TextExportTransient": 0x400000000000,
    "NonPIEDuplicateTransient": 0x800000000000,
    "SkipSerialization": 0x80000000000000,
    "NativeAccessSpecifierPublic": 0x10000000000000,
    "NativeAccessSpecifierProtected": 0x20000000000000,
    "NativeAccessSpecifierPrivate": 0x40000000000000,
}

# Property specifier -> flags it sets.
PROPERTY_SPECIFIERS = {
    "editanywhere": ["Edit"],
    "editdefaultsonly": ["Edit", "DisableEditOnInstance"],
    "editinstanceonly": ["Edit", "DisableEditOnTemplate"],
    "visibleanywhere": ["Edit", "EditConst"],
    "visibledefaultsonly": ["Edit", "EditConst", "DisableEditOnInstance"],
    "visibleinstanceonly": ["Edit", "EditConst", "DisableEditOnTemplate"],
    "editfixedsize": ["EditFixedSize"],
    "transient": ["Transient"],
    "duplicatetransient": ["DuplicateTransient"],
    "nonpieduplicatetransient": ["NonPIEDuplicateTransient"],
    "textexporttransient": ["TextExportTransient"],
    "nontransactional": ["NonTransactional"],
    "blueprintreadonly": ["BlueprintVisible", "BlueprintReadOnly"],
    "blueprintreadwrite": ["BlueprintVisible"],
    "config": ["Config"],
    "globalconfig": ["GlobalConfig", "Config"],
    "instanced": ["InstancedReference", "ExportObject"],
    "export": ["ExportObject"],
    "saveGame".lower(): ["SaveGame"],
    "noclear": ["NoClear"],
    "interp": ["Edit", "BlueprintVisible", "Interp"],
    "assetregistrysearchable": ["AssetRegistrySearchable"],
    "simpledisplay": ["SimpleDisplay"],
    "advanceddisplay": ["AdvancedDisplay"],
    "skipserialization": ["SkipSerialization"],
}

CLASS_FLAGS = {
    "abstract": 0x00000001,
    "transient": 0x00000008,
    "notplaceable": 0x00000200,
    "editinlinenew": 0x00001000,
    "collapsecategories": 0x00002000,
    "const": 0x00010000,
    "minimalapi": 0x00080000,
    "defaulttoinstanced": 0x00200000,
    "hidedropdown": 0x04000000,
    "deprecated": 0x02000000,
}
CLASS_CONFIG = 0x00000004
CLASS_MATCHED_SERIALIZERS = 0x00000020
CLASS_INTERFACE = 0x00004000
CLASS_REQUIRED_API = 0x00100000
CLASS_HAS_INSTANCED_REFERENCE = 0x00800000

# Class specifiers that only carry metadata or that this host does not act on.
CLASS_METADATA_SPECIFIERS = {
    "blueprinttype": ("BlueprintType", "true"),
    "notblueprinttype": ("NotBlueprintType", "true"),
    "blueprintable": ("IsBlueprintBase", "true"),
    "notblueprintable": ("IsBlueprintBase", "false"),
    "conversionroot": ("IsConversionRoot", "true"),
}
# Class specifiers whose list of names becomes one metadata value, the names separated by spaces.
CLASS_LIST_METADATA_SPECIFIERS = {
    "classgroup": "ClassGroupNames",
    "hidecategories": "HideCategories",
    "showcategories": "ShowCategories",
    "hidefunctions": "HideFunctions",
    "autoexpandcategories": "AutoExpandCategories",
    "autocollapsecategories": "AutoCollapseCategories",
    "prioritizecategories": "PrioritizeCategories",
}
CLASS_IGNORED_SPECIFIERS = {"within", "defaultconfig", "placeable", "dontautocollapsecategories", "noexport",
                            "customconstructor", "perobjectconfig", "optional", "displayname", "intrinsic"}

STRUCT_FLAGS = {"atomic": 0x10, "immutable": 0x20 | 0x10, "noexport": 0x8}

FUNCTION_FLAGS = {
    "Final": 0x00000001,
    "BlueprintAuthorityOnly": 0x00000004,
    "BlueprintCosmetic": 0x00000008,
    "Exec": 0x00000200,
    "Native": 0x00000400,
    "Static": 0x00002000,
    "Public": 0x00020000,
    "Private": 0x00040000,
    "Protected": 0x00080000,
    "HasOutParms": 0x00400000,
    "BlueprintCallable": 0x04000000,
    "BlueprintPure": 0x10000000,
    "Const": 0x40000000,
}

# Function specifier -> flags it sets.
FUNCTION_SPECIFIERS = {
    "blueprintcallable": ["BlueprintCallable"],
    "blueprintpure": ["BlueprintCallable", "BlueprintPure"],
    "exec": ["Exec"],
    "blueprintauthorityonly": ["BlueprintAuthorityOnly"],
    "blueprintcosmetic": ["BlueprintCosmetic"],
}
# Function specifiers that only carry metadata.
FUNCTION_METADATA_SPECIFIERS = {"callineditor": ("CallInEditor", "true")}
# Specifiers of events and remote calls, which need script or network support this host does not have.
FUNCTION_UNSUPPORTED_SPECIFIERS = {"blueprintimplementableevent", "blueprintnativeevent", "server", "client", "netmulticast",
                                   "reliable", "unreliable", "withvalidation", "sealedevent", "customthunk"}

# Parameter flags (the engine's CPF_* values).
PARM = 0x80
OUT_PARM = 0x100
RETURN_PARM = 0x400
CONST_PARM = 0x2
REFERENCE_PARM = 0x8000000

# The thunk's reading of a parameter of each kind: by value, and in place for a reference it may change.
PARAM_GETTERS = {
    "Bool": ("P_GET_UBOOL({name})", "P_GET_UBOOL_REF({name})"),
    "Str": ("P_GET_PROPERTY(FStrProperty, {name})", "P_GET_PROPERTY_REF(FStrProperty, {name})"),
    "Name": ("P_GET_PROPERTY(FNameProperty, {name})", "P_GET_PROPERTY_REF(FNameProperty, {name})"),
    "Text": ("P_GET_PROPERTY(FTextProperty, {name})", "P_GET_PROPERTY_REF(FTextProperty, {name})"),
    "Object": ("P_GET_OBJECT({cls}, {name})", "P_GET_OBJECT_REF({cls}, {name})"),
    "WeakObject": ("P_GET_WEAKOBJECT({cpp}, {name})", None),
    "SoftObject": ("P_GET_SOFTOBJECT({cpp}, {name})", None),
    "Struct": ("P_GET_STRUCT({cpp}, {name})", "P_GET_STRUCT_REF({cpp}, {name})"),
    "Array": ("P_GET_TARRAY({inner}, {name})", "P_GET_TARRAY_REF({inner}, {name})"),
}
NUMERIC_PROPERTY_CLASSES = {
    "Int8": "FInt8Property", "Int16": "FInt16Property", "Int": "FIntProperty", "Int64": "FInt64Property",
    "Byte": "FByteProperty", "UInt16": "FUInt16Property", "UInt32": "FUInt32Property", "UInt64": "FUInt64Property",
    "Float": "FFloatProperty", "Double": "FDoubleProperty",
}
STRUCT_METADATA_SPECIFIERS = {"blueprinttype": ("BlueprintType", "true")}

NUMERIC_TYPES = {
    "int8": "Int8", "int16": "Int16", "int32": "Int", "int": "Int", "int64": "Int64",
    "uint8": "Byte", "uint16": "UInt16", "uint32": "UInt32", "uint64": "UInt64",
    "float": "Float", "double": "Double",
}
SIMPLE_TYPES = {"bool": "Bool", "FString": "Str", "FName": "Name", "FText": "Text"}


class HeaderError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


def line_of(text, index):
    return text.count("\n", 0, index) + 1


def blank_comments_and_strings(text):
    """Same length as text, with comments and string contents replaced by spaces (newlines kept)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(code, open_index, open_char, close_char):
    depth = 0
    for i in range(open_index, len(code)):
        if code[i] == open_char:
            depth += 1
        elif code[i] == close_char:
            depth -= 1
            if depth == 0:
                return i
    return -1


def split_top_level(text, separator=","):
    parts, depth, current = [], 0, []
    for ch in text:
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == separator and depth == 0:
            parts.append("".join(current))
            current = []
        else:
            current.append(ch)
    if "".join(current).strip():
        parts.append("".join(current))
    return [p.strip() for p in parts if p.strip()]


def unquote(value):
    value = value.strip()
    if len(value) >= 2 and value[0] == value[-1] == '"':
        return value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    return value


def specifier_names(value):
    """A specifier's value "(A, B)", "A" or none -> ["A", "B"]."""
    if not value:
        return []
    inner = value[1:-1] if value.startswith("(") and value.endswith(")") else value
    return [unquote(name.strip()) for name in split_top_level(inner) if name.strip()]


def parse_specifiers(text):
    """UPROPERTY(A, B=C, meta=(K=V, K2)) -> ([(name, value)], {meta})."""
    specifiers, meta = [], {}
    for part in split_top_level(text):
        key, _, value = part.partition("=")
        key, value = key.strip(), value.strip()
        if key.lower() == "meta":
            inner = value[1:-1] if value.startswith("(") else value
            for item in split_top_level(inner):
                mkey, _, mvalue = item.partition("=")
                meta[mkey.strip()] = unquote(mvalue) if mvalue else "true"
        else:
            specifiers.append((key, unquote(value) if value else None))
    return specifiers, meta


def doc_comment_before(text, index):
    """The /** */ comment or the run of // lines that ends right before index."""
    before = text[:index].rstrip()
    if before.endswith("*/"):
        start = before.rfind("/*")
        if start < 0:
            return None
        lines = before[start + 2:-2].strip("*").splitlines()
        cleaned = [re.sub(r"^\s*\*\s?", "", line).strip() for line in lines]
        return "\n".join(line for line in cleaned if line) or None
    lines = []
    for line in reversed(before.splitlines()):
        stripped = line.strip()
        if not stripped.startswith("//"):
            break
        lines.insert(0, stripped.lstrip("/").strip())
    return "\n".join(lines) or None


def strip_prefix(name):
    return name[1:] if name[:1] in "UAFI" and len(name) > 1 and name[1].isupper() else name


class PropertyType:
    def __init__(self, gen, cpp, class_name=None, struct_name=None, inner=None):
        self.gen, self.cpp, self.class_name, self.struct_name, self.inner = gen, cpp, class_name, struct_name, inner


def parse_type(type_text, where):
    t = re.sub(r"\s+", " ", type_text.replace("class ", "").replace("struct ", "")).strip()
    t = re.sub(r"\s*([<>*,])\s*", r"\1", t)
    if t.startswith("const "):
        raise where("const properties are not reflected")
    if t in NUMERIC_TYPES:
        return PropertyType(NUMERIC_TYPES[t], t)
    if t in SIMPLE_TYPES:
        return PropertyType(SIMPLE_TYPES[t], t)
    m = re.fullmatch(r"(TObjectPtr|TWeakObjectPtr|TSoftObjectPtr)<(\w+)>", t)
    if m:
        kind = {"TObjectPtr": "Object", "TWeakObjectPtr": "WeakObject", "TSoftObjectPtr": "SoftObject"}[m.group(1)]
        return PropertyType(kind, t, class_name=m.group(2))
    m = re.fullmatch(r"([UA]\w+)\*", t)
    if m:
        return PropertyType("Object", t, class_name=m.group(1))
    m = re.fullmatch(r"TArray<(.+)>", t)
    if m:
        inner = parse_type(m.group(1), where)
        if inner.gen == "Array":
            raise where("arrays of arrays are not reflected")
        return PropertyType("Array", t, inner=inner)
    if re.fullmatch(r"F\w+", t):
        return PropertyType("Struct", t, struct_name=t)
    raise where(f"type '{type_text.strip()}' cannot be reflected")


class Property:
    def __init__(self, name, ptype, flags, meta, line):
        self.name, self.type, self.flags, self.meta, self.line = name, ptype, flags, meta, line


class Parameter:
    def __init__(self, name, ptype, flags, default, meta):
        self.name, self.type, self.flags, self.default, self.meta = name, ptype, flags, default, meta


class Function:
    def __init__(self, name, flags, meta, parameters, return_type, line):
        self.name, self.flags, self.meta, self.parameters, self.return_type, self.line = name, flags, meta, parameters, return_type, line

    def all_parameters(self):
        """The parameters, then the return value as a parameter named ReturnValue."""
        result = list(self.parameters)
        if self.return_type:
            result.append(Parameter("ReturnValue", self.return_type, PARM | OUT_PARM | RETURN_PARM, None, {}))
        return result


class TypeDecl:
    def __init__(self, kind, name, super_name, api, specifiers, meta, line):
        self.kind, self.name, self.super_name, self.api = kind, name, super_name, api
        self.specifiers, self.meta, self.line = specifiers, meta, line
        self.properties = []
        self.functions = []
        self.body_line = None
        self.noexport = any(key.lower() == "noexport" for key, _ in specifiers)


DECL_RE = re.compile(r"\b(class|struct)\s+(?:(\w+_API)\s+)?(\w+)\s*(?:final\s*)?(?::\s*([^{]+))?\{")


def parse_header(path):
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    code = blank_comments_and_strings(text)
    if "#pragma once" not in code:
        raise HeaderError(path, 1, "a reflected header needs #pragma once")
    base = os.path.splitext(os.path.basename(path))[0]
    types = []
    for m in re.finditer(r"\b(UCLASS|UINTERFACE|USTRUCT|UENUM)\s*\(", code):
        if m.group(1) == "UENUM":
            raise HeaderError(path, line_of(code, m.start()), "UENUM is not supported by this header tool yet")
        macro_line = line_of(code, m.start())
        close = matching(code, m.end() - 1, "(", ")")
        specifiers, meta = parse_specifiers(text[m.end():close])
        decl = DECL_RE.search(code, close)
        if not decl:
            raise HeaderError(path, macro_line, f"{m.group(1)} is not followed by a declaration")
        kind = "struct" if m.group(1) == "USTRUCT" else "class"
        bases = [re.sub(r"^(public|protected|private)\s+", "", base).strip() for base in split_top_level(decl.group(4) or "")]
        super_name = bases[0] if bases else None
        tool_tip = doc_comment_before(text, m.start())
        if tool_tip and "ToolTip" not in meta:
            meta["ToolTip"] = tool_tip
        item = TypeDecl(kind, decl.group(3), super_name, decl.group(2), specifiers, meta, macro_line)
        # A class's further I-prefixed bases are the native sides of interfaces, whose UINTERFACE is the U-name.
        item.interfaces = [base for base in bases[1:] if re.fullmatch(r"I[A-Z]\w*", base)]
        item.is_interface = m.group(1) == "UINTERFACE"
        if kind == "class" and not super_name:
            raise HeaderError(path, macro_line, f"class {item.name} must derive from an engine class")
        if kind == "class":
            item.meta.setdefault("IncludePath", include_path(path))
            item.meta.setdefault("ModuleRelativePath", module_relative_path(path))
        body_open = decl.end() - 1
        body_close = matching(code, body_open, "{", "}")
        parse_body(path, text, code, body_open, body_close, item)
        if item.body_line is None and not item.noexport:
            raise HeaderError(path, macro_line, f"{item.name} has no GENERATED_BODY()")
        types.append(item)
        if item.is_interface:
            types.append(parse_interface_native_side(path, text, code, body_close, item))
    if types:
        check_generated_include(path, text, base)
    return base, types


def parse_interface_native_side(path, text, code, after, interface):
    """The I-class that follows a UINTERFACE: a kind of its own whose body only names its UClass."""
    native_name = "I" + interface.name[1:]
    decl = re.compile(r"\bclass\s+(?:\w+_API\s+)?" + native_name + r"\b[^{;]*\{").search(code, after)
    if not decl:
        raise HeaderError(path, interface.line, f"UINTERFACE {interface.name} is not followed by class {native_name}")
    native = TypeDecl("interface", native_name, None, None, [], {}, line_of(code, decl.start()))
    native.interfaces, native.is_interface = [], False
    body_open = decl.end() - 1
    parse_body(path, text, code, body_open, matching(code, body_open, "{", "}"), native)
    if native.body_line is None:
        raise HeaderError(path, native.line, f"{native_name} has no GENERATED_BODY()")
    if native.properties or native.functions:
        raise HeaderError(path, native.line, f"{native_name}: an interface's I-class has no reflected members here")
    native.uclass = interface.name
    return native


def check_generated_include(path, text, base):
    includes = list(re.finditer(r'^[ \t]*#include\s+"([^"]+)"', text, re.M))
    generated = f"{base}.generated.h"
    names = [inc.group(1) for inc in includes]
    if generated not in names:
        raise HeaderError(path, 1, f'reflected types need #include "{generated}"')
    if names[-1] != generated:
        raise HeaderError(path, line_of(text, includes[-1].start()), f'#include "{generated}" must be the last include')


def parse_body(path, text, code, body_open, body_close, item):
    access = "private" if item.kind == "class" else "public"
    position = body_open + 1
    pattern = re.compile(r"\b(GENERATED_BODY|GENERATED_USTRUCT_BODY|GENERATED_UCLASS_BODY|UPROPERTY|UFUNCTION)\s*\(|\b(public|protected|private)\s*:|\{")
    while True:
        m = pattern.search(code, position, body_close)
        if not m:
            return
        if m.group(0) == "{":
            position = matching(code, m.start(), "{", "}") + 1
            continue
        if m.group(2):
            access = m.group(2)
            position = m.end()
            continue
        close = matching(code, m.end() - 1, "(", ")")
        if m.group(1).startswith("GENERATED"):
            item.body_line = line_of(code, m.start())
            access = "public"
            position = close + 1
        elif m.group(1) == "UFUNCTION":
            if item.kind != "class":
                raise HeaderError(path, line_of(code, m.start()), f"{item.name}: only classes have reflected functions")
            function, position = parse_function(path, text, code, m, close, access)
            if any(existing.name == function.name for existing in item.functions):
                raise HeaderError(path, function.line, f"{item.name}::{function.name} is reflected twice; reflected functions cannot be overloaded")
            item.functions.append(function)
        else:
            end = code.find(";", close)
            item.properties.append(parse_property(path, text, code, m, close, end, access))
            position = end + 1


def parse_property(path, text, code, m, close, end, access):
    line = line_of(code, m.start())

    def where(message):
        return HeaderError(path, line, message)

    specifiers, meta = parse_specifiers(text[m.end():close])
    declaration = code[close + 1:end]
    declaration = re.split(r"=|\{", declaration, maxsplit=1)[0].strip()
    if ":" in declaration.replace("::", ""):
        raise where("bit-field properties are not reflected; use bool")
    if "[" in declaration:
        raise where("C array properties are not reflected; use TArray")
    dm = re.fullmatch(r"(.+?)\s*\b(\w+)", declaration, re.S)
    if not dm:
        raise where(f"cannot read the declaration '{declaration}'")
    ptype = parse_type(dm.group(1), where)
    flags = 0
    for key, value in specifiers:
        lowered = key.lower()
        if lowered == "category":
            meta["Category"] = value
        elif lowered in PROPERTY_SPECIFIERS:
            for flag in PROPERTY_SPECIFIERS[lowered]:
                flags |= PROPERTY_FLAGS[flag]
        elif lowered in ("blueprintassignable", "blueprintcallable", "replicated", "notreplicated", "replicatedusing"):
            continue
        else:
            raise where(f"unknown property specifier '{key}'")
    flags |= PROPERTY_FLAGS["NativeAccessSpecifier" + access.capitalize()]
    if flags & PROPERTY_FLAGS["InstancedReference"]:
        meta.setdefault("EditInline", "true")
    if flags & PROPERTY_FLAGS["Edit"] and "Category" not in meta:
        raise where(f"an editable property needs a Category ({dm.group(2)})")
    tool_tip = doc_comment_before(text, m.start())
    if tool_tip and "ToolTip" not in meta:
        meta["ToolTip"] = tool_tip
    return Property(dm.group(2), ptype, flags, meta, line)


def include_path(path):
    """How the header is included: its path below Public/, Classes/ or Private/ ("SubdivWorldSubsystem.h")."""
    normalized = path.replace("\\", "/")
    for marker in ("/Public/", "/Classes/", "/Private/"):
        if marker in normalized:
            return normalized.split(marker, 1)[1]
    return os.path.basename(path)


def module_relative_path(path):
    """The header's path below its module folder: "Public/SubdivCookBPF.h"."""
    normalized = path.replace("\\", "/")
    for marker in ("/Public/", "/Private/"):
        if marker in normalized:
            return marker[1:] + normalized.split(marker, 1)[1]
    return os.path.basename(path)


def top_level_spans(code, start, end, separator=","):
    """(start, end) of each part of code[start:end] between top-level separators."""
    spans, depth, part_start = [], 0, start
    for i in range(start, end):
        ch = code[i]
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        elif ch == separator and depth == 0:
            spans.append((part_start, i))
            part_start = i + 1
    if code[part_start:end].strip():
        spans.append((part_start, end))
    return spans


def default_value_text(expression, ptype, name, where):
    """The engine's text of a C++ default argument, stored as CPP_Default_<Name> metadata."""
    e = re.sub(r"\s+", " ", expression).strip()
    if ptype.gen in ("Str", "Name", "Text"):
        m = re.fullmatch(r'(?:TEXT\s*\(\s*)?"((?:[^"\\]|\\.)*)"(?:\s*\))?', e)
        if m:
            return unquote('"' + m.group(1) + '"')
        if e in ("FString()", "FString{}", "FText()", "FText::GetEmpty()"):
            return ""
        if e in ("NAME_None", "FName()"):
            return "None"
    elif ptype.gen == "Bool" and e in ("true", "false"):
        return e
    elif ptype.gen in ("Int8", "Int16", "Int", "Int64", "Byte", "UInt16", "UInt32", "UInt64") and re.fullmatch(r"[+-]?\d+[uU]?[lL]{0,2}", e):
        return str(int(re.sub(r"[uUlL]+$", "", e)))
    elif ptype.gen in ("Float", "Double") and re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[fF]?", e):
        return f"{float(e.rstrip('fF')):f}"
    elif ptype.gen in ("Object", "WeakObject", "SoftObject") and e in ("nullptr", "NULL"):
        return "None"
    raise where(f"the default value '{e}' of parameter {name} cannot be reflected")


def parse_parameter(text, code, start, end, where):
    declaration, default_text = code[start:end], None
    uparam_meta, uparam_ref = {}, False
    um = re.match(r"\s*UPARAM\s*\(", declaration)
    if um:
        close = matching(code, start + um.end() - 1, "(", ")")
        for key, value in parse_specifiers(text[start + um.end():close])[0]:
            if key.lower() == "ref":
                uparam_ref = True
            elif key.lower() == "displayname":
                uparam_meta["DisplayName"] = value
            else:
                raise where(f"unknown parameter specifier '{key}'")
        start = close + 1
    spans = top_level_spans(code, start, end, "=")
    decl_code = code[spans[0][0]:spans[0][1]]
    if len(spans) > 1:
        default_text = text[spans[1][0]:end]
    d = re.sub(r"\s+", " ", decl_code).strip()
    dm = re.fullmatch(r"(.+?)\s*\b(\w+)", d)
    if not dm:
        raise where(f"cannot read the parameter '{d}'")
    type_text, name = dm.group(1).strip(), dm.group(2)
    is_const = type_text.startswith("const ")
    if is_const:
        type_text = type_text[len("const "):].strip()
    is_ref = type_text.endswith("&")
    if is_ref:
        type_text = type_text[:-1].strip()
    ptype = parse_type(type_text, where)
    if ptype.gen == "Object" and ptype.cpp.startswith("TObjectPtr"):
        raise where(f"parameter {name}: object parameters are raw pointers, not TObjectPtr")
    flags = PARM
    if is_ref and is_const:
        flags |= CONST_PARM | REFERENCE_PARM | OUT_PARM
    elif is_ref:
        if ptype.gen in ("WeakObject", "SoftObject"):
            raise where(f"parameter {name}: a {ptype.cpp} is passed by value or by const reference")
        flags |= OUT_PARM | (REFERENCE_PARM if uparam_ref else 0)
    elif is_const:
        flags |= CONST_PARM
    if uparam_ref and not (is_ref and not is_const):
        raise where(f"parameter {name}: UPARAM(ref) needs a non-const reference")
    default = default_value_text(default_text, ptype, name, where) if default_text is not None else None
    return Parameter(name, ptype, flags, default, uparam_meta)


def parse_function(path, text, code, m, close, access):
    """A UFUNCTION declaration: returns the function and the position after it."""
    line = line_of(code, m.start())

    def where(message):
        return HeaderError(path, line, message)

    specifiers, meta = parse_specifiers(text[m.end():close])
    open_paren = code.find("(", close + 1)
    if open_paren < 0:
        raise where("UFUNCTION is not followed by a function declaration")
    close_paren = matching(code, open_paren, "(", ")")
    head = re.sub(r"\s+", " ", code[close + 1:open_paren]).strip()
    words = head.split(" ")
    modifiers = set()
    while words and words[0] in ("static", "virtual", "inline", "FORCEINLINE", "explicit"):
        modifiers.add(words.pop(0))
    hm = re.fullmatch(r"(.+?)\s*\b(\w+)", " ".join(words))
    if not hm:
        raise where(f"cannot read the function declaration '{head}'")
    return_text, name = hm.group(1).strip(), hm.group(2)

    def where_named(message):
        return HeaderError(path, line, f"{name}: {message}")

    tail_end = close_paren + 1
    while tail_end < len(code) and code[tail_end] not in ";{":
        tail_end += 1
    tail = code[close_paren + 1:tail_end].split()
    if "=" in tail:
        raise where_named("pure virtual functions are not reflected")
    end = matching(code, tail_end, "{", "}") if code[tail_end] == "{" else tail_end

    flags = FUNCTION_FLAGS["Native"] | FUNCTION_FLAGS[access.capitalize()]
    if "virtual" not in modifiers and "override" not in tail:
        flags |= FUNCTION_FLAGS["Final"]
    if "static" in modifiers:
        flags |= FUNCTION_FLAGS["Static"]
    if "const" in tail:
        flags |= FUNCTION_FLAGS["Const"]
    for key, value in specifiers:
        lowered = key.lower()
        if lowered == "category":
            meta["Category"] = value
        elif lowered in FUNCTION_SPECIFIERS:
            for flag in FUNCTION_SPECIFIERS[lowered]:
                flags |= FUNCTION_FLAGS[flag]
        elif lowered in FUNCTION_METADATA_SPECIFIERS:
            mkey, mvalue = FUNCTION_METADATA_SPECIFIERS[lowered]
            meta[mkey] = mvalue
        elif lowered in FUNCTION_UNSUPPORTED_SPECIFIERS:
            raise where_named(f"'{key}' functions are not supported by this header tool")
        else:
            raise where_named(f"unknown function specifier '{key}'")

    if return_text == "void":
        return_type = None
    else:
        if return_text.startswith("const ") or return_text.endswith("&"):
            raise where_named("a reflected function returns by value")
        return_type = parse_type(return_text, where_named)
        if return_type.gen == "Object" and return_type.cpp.startswith("TObjectPtr"):
            raise where_named("object return values are raw pointers, not TObjectPtr")
    spans = top_level_spans(code, open_paren + 1, close_paren)
    if len(spans) == 1 and code[spans[0][0]:spans[0][1]].strip() == "void":
        spans = []
    parameters = [parse_parameter(text, code, start, stop, where_named) for start, stop in spans]
    for parameter in parameters:
        if parameter.name == "ReturnValue":
            raise where_named("a parameter may not be named ReturnValue")
        if parameter.flags & OUT_PARM and not parameter.flags & CONST_PARM:
            flags |= FUNCTION_FLAGS["HasOutParms"]
        if parameter.default is not None:
            meta[f"CPP_Default_{parameter.name}"] = parameter.default
    defaults = [parameter.default is not None for parameter in parameters]
    if True in defaults and not all(defaults[defaults.index(True):]):
        raise where_named("parameters with defaults must come last")
    if flags & FUNCTION_FLAGS["BlueprintPure"] and not return_type and not flags & FUNCTION_FLAGS["HasOutParms"]:
        raise where_named("a BlueprintPure function must return a value or have an output")

    tool_tip = doc_comment_before(text, m.start())
    if tool_tip and "ToolTip" not in meta:
        meta["ToolTip"] = tool_tip
    meta["ModuleRelativePath"] = module_relative_path(path)
    return Function(name, flags, meta, parameters, return_type, line), end + 1


# Code generation

def c_string(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def metadata_array(name, meta, out):
    if not meta:
        return "nullptr, 0"
    pairs = ", ".join(f"{{{c_string(k)}, {c_string(v)}}}" for k, v in sorted(meta.items()))
    out.append(f"\tstatic constexpr UECodeGen_Private::FMetaDataPairParam {name}[] = {{{pairs}}};")
    return f"{name}, {len(meta)}"


class Generator:
    def __init__(self, module, api):
        self.module, self.api = module, api
        self.package = f"/Script/{module}"
        self.external_classes, self.external_structs = set(), set()

    def property_params(self, owner, prop, ptype, var, flags, meta, out, is_inner=False):
        class_func = struct_func = array_ops = inner_ref = "nullptr"
        element_size = f"sizeof({ptype.cpp})"
        if ptype.class_name:
            self.external_classes.add(ptype.class_name)
            class_func = f"&Z_Construct_UClass_{ptype.class_name}_NoRegister"
        if ptype.struct_name:
            self.external_structs.add(ptype.struct_name)
            struct_func = f"&Z_Construct_UScriptStruct_{ptype.struct_name}"
        if ptype.gen == "Array":
            inner_var = var + "_Inner"
            self.property_params(owner, prop, ptype.inner, inner_var, 0, {}, out, is_inner=True)
            inner_ref = f"&{inner_var}"
            array_ops = f"&TScriptArrayOps<{ptype.cpp}>::Get"
        meta_ref = metadata_array(var + "_MetaData", meta, out)
        offset = "0" if is_inner else f"offsetof({owner}, {prop.name})"
        out.append(f"\tstatic constexpr UECodeGen_Private::FPropertyParams {var} = {{{c_string(prop.name)}, "
                   f"UECodeGen_Private::EPropertyGenFlags::{ptype.gen}, (EPropertyFlags)0x{flags:016x}ull, {offset}, "
                   f"{element_size}, {class_func}, {struct_func}, {array_ops}, {inner_ref}, {meta_ref}}};")

    def statics(self, item, statics_name, out):
        out.append(f"struct {statics_name}")
        out.append("{")
        for prop in item.properties:
            self.property_params(item.name, prop, prop.type, f"Prop_{prop.name}", prop.flags, prop.meta, out)
        if item.properties:
            refs = ", ".join(f"&Prop_{prop.name}" for prop in item.properties)
            out.append(f"\tstatic constexpr const UECodeGen_Private::FPropertyParams* Properties[] = {{{refs}}};")
        props_ref = f"Properties, {len(item.properties)}" if item.properties else "nullptr, 0"
        return props_ref

    def function_code(self, item, function, out):
        """The function's parameter block, its description and its native thunk."""
        statics_name = f"Z_Construct_UFunction_{item.name}_{function.name}_Statics"
        parms_name = f"{strip_prefix(item.name)}_event{function.name}_Parms"
        parameters = function.all_parameters()
        out.append(f"struct {statics_name}")
        out.append("{")
        if parameters:
            out.append(f"\tstruct {parms_name}")
            out.append("\t{")
            for parameter in parameters:
                out.append(f"\t\t{parameter.type.cpp} {parameter.name};")
            out.append("\t};")
            for parameter in parameters:
                self.property_params(parms_name, parameter, parameter.type, f"Prop_{parameter.name}", parameter.flags, parameter.meta, out)
            refs = ", ".join(f"&Prop_{parameter.name}" for parameter in parameters)
            out.append(f"\tstatic constexpr const UECodeGen_Private::FPropertyParams* Properties[] = {{{refs}}};")
        props_ref = f"Properties, {len(parameters)}" if parameters else "nullptr, 0"
        size_ref = f"sizeof({parms_name}), alignof({parms_name})" if parameters else "0, 1"
        meta_ref = metadata_array("Function_MetaData", function.meta, out)
        out.append(f"\tstatic constexpr UECodeGen_Private::FFunctionParams FuncParams = {{&Z_Construct_UClass_{item.name}_NoRegister, "
                   f"{c_string(function.name)}, {props_ref}, {size_ref}, (EFunctionFlags)0x{function.flags:08x}u, "
                   f"&{item.name}::exec{function.name}, {meta_ref}}};")
        out.append("};")
        out.append("")
        out.append(f"UFunction* Z_Construct_UFunction_{item.name}_{function.name}()")
        out.append("{")
        out.append("\tstatic UFunction* Function = nullptr;")
        out.append("\tif (!Function)")
        out.append("\t{")
        out.append(f"\t\tUECodeGen_Private::ConstructUFunction(Function, {statics_name}::FuncParams);")
        out.append("\t}")
        out.append("\treturn Function;")
        out.append("}")
        out.append("")
        out.append(f"DEFINE_FUNCTION({item.name}::exec{function.name})")
        out.append("{")
        arguments = []
        for parameter in function.parameters:
            by_reference = parameter.flags & OUT_PARM and not parameter.flags & CONST_PARM
            local = f"Z_Param_Out_{parameter.name}" if by_reference else f"Z_Param_{parameter.name}"
            out.append(f"\t{self.param_getter(parameter, local, by_reference)};")
            arguments.append(local)
        out.append("\tP_FINISH;")
        out.append("\tP_NATIVE_BEGIN;")
        callee = f"{item.name}::{function.name}" if function.flags & FUNCTION_FLAGS["Static"] else f"P_THIS->{function.name}"
        call = f"{callee}({', '.join(arguments)})"
        if function.return_type:
            out.append(f"\t*({function.return_type.cpp}*)Z_Param__Result = {call};")
        else:
            out.append(f"\t{call};")
        out.append("\tP_NATIVE_END;")
        out.append("}")
        out.append("")

    @staticmethod
    def param_getter(parameter, local, by_reference):
        ptype = parameter.type
        if ptype.gen in NUMERIC_PROPERTY_CLASSES:
            macro = "P_GET_PROPERTY_REF" if by_reference else "P_GET_PROPERTY"
            return f"{macro}({NUMERIC_PROPERTY_CLASSES[ptype.gen]}, {local})"
        getter = PARAM_GETTERS[ptype.gen][1 if by_reference else 0]
        cls = ptype.class_name or ""
        return getter.format(name=local, cls=cls, cpp=ptype.cpp, inner=ptype.inner.cpp if ptype.inner else "")

    def class_code(self, item, out):
        for function in item.functions:
            self.function_code(item, function, out)
        statics_name = f"Z_Construct_UClass_{item.name}_Statics"
        props_ref = self.statics(item, statics_name, out)
        if item.functions:
            links = ", ".join(f"{{&Z_Construct_UFunction_{item.name}_{function.name}, {c_string(function.name)}}}" for function in item.functions)
            out.append(f"\tstatic constexpr UECodeGen_Private::FClassFunctionLinkInfo Functions[] = {{{links}}};")
        funcs_ref = f"Functions, {len(item.functions)}" if item.functions else "nullptr, 0"
        meta = dict(item.meta)
        flags = CLASS_MATCHED_SERIALIZERS | (CLASS_REQUIRED_API if item.api else 0)
        if any(prop.flags & PROPERTY_FLAGS["InstancedReference"] for prop in item.properties):
            flags |= CLASS_HAS_INSTANCED_REFERENCE
        config_name = None
        for key, value in item.specifiers:
            lowered = key.lower()
            if lowered in CLASS_FLAGS:
                flags |= CLASS_FLAGS[lowered]
            elif lowered in CLASS_METADATA_SPECIFIERS:
                mkey, mvalue = CLASS_METADATA_SPECIFIERS[lowered]
                meta[mkey] = mvalue
            elif lowered in CLASS_LIST_METADATA_SPECIFIERS:
                mkey = CLASS_LIST_METADATA_SPECIFIERS[lowered]
                meta[mkey] = " ".join(filter(None, [meta.get(mkey)] + specifier_names(value)))
            elif lowered == "config":
                if not value:
                    raise HeaderError(self.path, item.line, "config needs the name of a configuration file")
                flags |= CLASS_CONFIG
                config_name = unquote(value)
            elif lowered not in CLASS_IGNORED_SPECIFIERS:
                raise HeaderError(self.path, item.line, f"unknown class specifier '{key}'")
        if item.is_interface:
            flags |= CLASS_INTERFACE | CLASS_FLAGS["abstract"]
        meta_ref = metadata_array("Class_MetaData", meta, out)
        self.external_classes.add(item.super_name)
        interfaces_ref = ""
        if item.interfaces:
            entries = []
            for native in item.interfaces:
                uclass = "U" + native[1:]
                self.external_classes.add(uclass)
                out.append(f"\tstatic int32 PointerOffset_{native}() {{ return VTABLE_OFFSET({item.name}, {native}); }}")
                entries.append(f"{{&Z_Construct_UClass_{uclass}_NoRegister, &PointerOffset_{native}}}")
            out.append(f"\tstatic constexpr UECodeGen_Private::FImplementedInterfaceParams Interfaces[] = {{{', '.join(entries)}}};")
            interfaces_ref = f", Interfaces, {len(item.interfaces)}"
        out.append(f"\tstatic constexpr UECodeGen_Private::FClassParams ClassParams = {{{c_string(strip_prefix(item.name))}, "
                   f"{c_string(item.name[0])}, {c_string(self.package)}, &Z_Construct_UClass_{item.super_name}_NoRegister, "
                   f"&{item.name}::__DefaultConstructor, &{item.name}::AddReferencedObjects, sizeof({item.name}), alignof({item.name}), "
                   f"(EClassFlags)0x{flags:08x}u, {c_string(config_name) if config_name else 'nullptr'}, {props_ref}, {funcs_ref}, {meta_ref}{interfaces_ref}}};")
        out.append("};")
        out.append("")
        out.append(f"{self.api} UClass* Z_Construct_UClass_{item.name}_NoRegister()")
        out.append("{")
        out.append(f"\treturn {item.name}::StaticClass();")
        out.append("}")
        out.append("")
        out.append(f"UClass* {item.name}::StaticClass()")
        out.append("{")
        out.append("\tstatic UClass* Class = nullptr;")
        out.append("\tif (!Class)")
        out.append("\t{")
        out.append(f"\t\tUECodeGen_Private::ConstructUClass(Class, {statics_name}::ClassParams);")
        out.append("\t}")
        out.append("\treturn Class;")
        out.append("}")
        out.append("")
        out.append(f"void {item.name}::__DefaultConstructor(const FObjectInitializer& X)")
        out.append("{")
        out.append(f"\tInternalConstructor<{item.name}>(X);")
        out.append("}")
        out.append("")
        out.append(f"static FRegisterCompiledInInfo Z_CompiledInDefer_{item.name}(&{item.name}::StaticClass);")
        out.append("")

    def struct_code(self, item, out):
        statics_name = f"Z_Construct_UScriptStruct_{item.name}_Statics"
        props_ref = self.statics(item, statics_name, out)
        meta = dict(item.meta)
        flags = 0
        for key, value in item.specifiers:
            lowered = key.lower()
            if lowered in STRUCT_FLAGS:
                flags |= STRUCT_FLAGS[lowered]
            elif lowered in STRUCT_METADATA_SPECIFIERS:
                mkey, mvalue = STRUCT_METADATA_SPECIFIERS[lowered]
                meta[mkey] = mvalue
            else:
                raise HeaderError(self.path, item.line, f"unknown struct specifier '{key}'")
        meta_ref = metadata_array("Struct_MetaData", meta, out)
        super_func = "nullptr"
        if item.super_name:
            self.external_structs.add(item.super_name)
            super_func = f"&Z_Construct_UScriptStruct_{item.super_name}"
        out.append(f"\tstatic constexpr UECodeGen_Private::FStructParams StructParams = {{{c_string(strip_prefix(item.name))}, "
                   f"{c_string(self.package)}, {super_func}, &UECodeGen_Private::MakeStructOps<{item.name}>, "
                   f"sizeof({item.name}), alignof({item.name}), (EStructFlags)0x{flags:08x}u, {props_ref}, {meta_ref}}};")
        out.append("};")
        out.append("")
        out.append(f"{self.api} UScriptStruct* Z_Construct_UScriptStruct_{item.name}()")
        out.append("{")
        out.append("\tstatic UScriptStruct* Struct = nullptr;")
        out.append("\tif (!Struct)")
        out.append("\t{")
        out.append(f"\t\tUECodeGen_Private::ConstructUScriptStruct(Struct, {statics_name}::StructParams);")
        out.append("\t}")
        out.append("\treturn Struct;")
        out.append("}")
        out.append("")
        if not item.noexport:
            out.append(f"UScriptStruct* {item.name}::StaticStruct()")
            out.append("{")
            out.append(f"\treturn Z_Construct_UScriptStruct_{item.name}();")
            out.append("}")
            out.append("")
        out.append(f"static FRegisterCompiledInInfo Z_CompiledInDefer_{item.name}(&Z_Construct_UScriptStruct_{item.name});")
        out.append("")

    def gen_cpp(self, path, include_name, types):
        self.path = path
        self.external_classes, self.external_structs = set(), set()
        body = []
        for item in types:
            if item.kind != "interface":
                (self.class_code if item.kind == "class" else self.struct_code)(item, body)
        defined_classes = {t.name for t in types if t.kind == "class"}
        defined_structs = {t.name for t in types if t.kind == "struct"}
        out = [f"// Generated by the header tool from {os.path.basename(path)}. Do not edit.",
               "#include \"UObject/GeneratedCppIncludes.h\"", f"#include \"{include_name}\"", "", "#include <cstddef>", ""]
        for name in sorted(self.external_classes - defined_classes):
            out.append(f"UClass* Z_Construct_UClass_{name}_NoRegister();")
        for name in sorted(self.external_structs - defined_structs):
            out.append(f"UScriptStruct* Z_Construct_UScriptStruct_{name}();")
        for name in sorted(defined_classes):
            out.append(f"{self.api} UClass* Z_Construct_UClass_{name}_NoRegister();")
        for name in sorted(defined_structs):
            out.append(f"{self.api} UScriptStruct* Z_Construct_UScriptStruct_{name}();")
        out.append("")
        return "\n".join(out + body)

    def gen_header(self, base, types):
        file_id = f"FID_{self.module}_{base}_h"
        guard = f"{self.module.upper()}_{base}_generated_h"
        out = [f"// Generated by the header tool from {base}.h. Do not edit.",
               f"#ifdef {guard}", f"#error \"{base}.generated.h already included, missing '#pragma once' in {base}.h\"",
               "#endif", f"#define {guard}", "", "#include \"UObject/ObjectMacros.h\"", "",
               "#undef CURRENT_FILE_ID", f"#define CURRENT_FILE_ID {file_id}", ""]
        for item in types:
            if item.body_line is None:
                continue
            if item.kind == "interface":
                body = f"DECLARE_GENERATED_INTERFACE_BODY({item.name}, {item.uclass})"
            elif item.kind == "class":
                body = f"DECLARE_GENERATED_CLASS_BODY({item.name}, {item.super_name}, {self.api}, \"{self.package}\")"
                for function in item.functions:
                    body += f" \\\n\tDECLARE_FUNCTION(exec{function.name});"
            else:
                body = f"DECLARE_GENERATED_STRUCT_BODY({item.name}, {self.api})"
                if item.super_name:
                    body += f" \\\n\tusing Super = {item.super_name};"
            out.append(f"#define {file_id}_{item.body_line}_GENERATED_BODY \\\n\t{body}")
            out.append("")
        return "\n".join(out)


def include_name_for(path):
    normalized = path.replace("\\", "/")
    for marker in ("/Public/", "/Private/"):
        if marker in normalized:
            return normalized.split(marker, 1)[1]
    return os.path.basename(path)


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            if handle.read() == content:
                return
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--module", required=True)
    parser.add_argument("--api", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("headers", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    generator = Generator(args.module, args.api)
    try:
        for header in args.headers:
            base, types = parse_header(header)
            write_if_changed(os.path.join(args.output, f"{base}.generated.h"), generator.gen_header(base, types) + "\n")
            write_if_changed(os.path.join(args.output, f"{base}.gen.cpp"),
                             generator.gen_cpp(header, include_name_for(header), types) + "\n")
    except HeaderError as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
