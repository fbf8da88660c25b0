"""The module's type hints: the stubs beside the code name every public
name, and each stubbed function takes the parameters the code takes."""
import ast
import inspect
import os
import unittest

import kvpay

HERE = os.path.dirname(os.path.abspath(kvpay.__file__))


def stubbed(name):
    """{name: ast node} of the top-level names of a stub beside the code."""
    with open(os.path.join(HERE, name)) as f:
        tree = ast.parse(f.read())
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            names.update((t.id, node) for t in node.targets)
        elif isinstance(node, ast.ImportFrom):
            names.update((a.asname or a.name, node) for a in node.names)
    return names


def parameters(function):
    """(name, kind) of each parameter of a function or of a stub's def."""
    if isinstance(function, ast.FunctionDef):
        a = function.args
        return ([(p.arg, "positional") for p in a.args]
                + [(p.arg, "keyword") for p in a.kwonlyargs])
    return [(p.name, "keyword" if p.kind == p.KEYWORD_ONLY else "positional")
            for p in inspect.signature(function).parameters.values()]


class Stubs(unittest.TestCase):
    def test_the_package_is_marked_typed(self):
        self.assertTrue(os.path.exists(os.path.join(HERE, "py.typed")))

    def test_every_public_name_has_its_hint_and_the_codes_parameters(self):
        import kvpay.dask

        for module, stub in ((kvpay, "__init__.pyi"), (kvpay.dask, "dask.pyi")):
            names = stubbed(stub)
            public = getattr(module, "__all__", None) or [
                n for n, v in vars(module).items()
                if not n.startswith("_") and inspect.isfunction(v)
                and v.__module__ == module.__name__]
            for name in public:
                with self.subTest(module=module.__name__, name=name):
                    self.assertTrue(name in names, "%s has no hint in %s" % (name, stub))
                    value = getattr(module, name)
                    if inspect.isfunction(value):
                        self.assertEqual(parameters(names[name]), parameters(value))


if __name__ == "__main__":
    unittest.main()
