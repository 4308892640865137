"""The result object the computing functions return."""


class Result:
    """Named numpy arrays, one per quantity, read as attributes or by name.

    >>> r = orvane.mie(1.33, 10.0)
    >>> r.qext, r["qext"], "g" in r, list(r)[:3]

    ``dict(r)`` gives a plain dict of the arrays; ``r.keys()`` their names in order.
    """

    __slots__ = ("_values",)

    def __init__(self, values):
        object.__setattr__(self, "_values", dict(values))

    def __getattr__(self, name):
        try:
            return self._values[name]
        except KeyError:
            raise AttributeError(
                f"no quantity {name!r}; this result holds {', '.join(self._values)}"
            ) from None

    def __setattr__(self, name, value):
        raise AttributeError("a result is read-only")

    def __getitem__(self, name):
        return self._values[name]

    def __contains__(self, name):
        return name in self._values

    def __iter__(self):
        return iter(self._values)

    def __len__(self):
        return len(self._values)

    def keys(self):
        return self._values.keys()

    def items(self):
        return self._values.items()

    def values(self):
        return self._values.values()

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self._values))

    def __repr__(self):
        parts = []
        for name, value in self._values.items():
            shape = getattr(value, "shape", None)
            parts.append(f"{name}{list(shape) if shape else ''}")
        return f"Result({', '.join(parts)})"
