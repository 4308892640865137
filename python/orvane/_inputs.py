"""The conversion and checking of the arguments the computing functions take."""

import operator

import numpy as np


def _index_text(flat, shape):
    """The index of flat element `flat` of `shape` as numpy prints it: "[1, 2]"; "[]" for ()."""
    return "[" + ", ".join(str(int(i)) for i in np.unravel_index(flat, shape)) + "]" \
        if shape else "[]"


def _refuse_none(value, name):
    """ValueError for None, or for None among the elements of a list or object array (which
    numpy would otherwise turn into NaN, reported as a number nobody gave)."""
    if value is None:
        raise ValueError(f"{name} must be a number or an array of numbers, not None")
    if isinstance(value, np.ndarray):
        objects = value
    elif isinstance(value, (list, tuple)):
        try:
            objects = np.asarray(value)  # None among numbers makes an object array
        except ValueError:
            return  # ragged: the conversion itself says why
    else:
        return
    if objects.dtype != object:
        return
    for flat, element in enumerate(objects.flat):
        if element is None:
            raise ValueError(f"element {_index_text(flat, objects.shape)} of {name} is None, "
                             f"not a number")


def real_array(value, name, dtype=np.float64):
    """value as an array of dtype; ValueError for anything but real numbers.

    >>> real_array([1, 2.5], "x")
    array([1. , 2.5])
    """
    _refuse_none(value, name)
    if np.iscomplexobj(value):
        raise ValueError(f"{name} must be real numbers")
    try:
        return np.asarray(value, dtype=dtype)
    except (TypeError, ValueError) as error:
        raise ValueError(f"{name} must be real numbers: {error}") from None


def index_parts(m, k, m_name="m"):
    """The refractive index as the library takes it: (m, k) of m - ik, both real arrays.

    m may be real (its imaginary part is then k) or complex in the same convention,
    n - ik with k >= 0 absorbing: 1.5 - 0.01j is m = 1.5, k = 0.01. A positive imaginary part
    (the other convention's absorbing index, n + ik) is refused rather than taken as a medium
    with gain or silently turned round; so is a complex m together with a k that is not 0.

    >>> index_parts(1.5 - 0.01j, 0.0)
    (array(1.5), array(0.01))
    """
    _refuse_none(m, m_name)
    if not np.iscomplexobj(m):
        return real_array(m, m_name), real_array(k, "k")
    try:
        index = np.asarray(m, dtype=np.complex128)
    except (TypeError, ValueError) as error:
        raise ValueError(f"{m_name} must be numbers: {error}") from None
    k = real_array(k, "k")
    if np.any(k != 0):
        raise ValueError(f"give the absorption either as the imaginary part of a complex "
                         f"{m_name} (n - ik) or as k, not both")
    gain = index.imag > 0
    if gain.any():
        flat = int(np.argmax(gain.ravel()))
        value = complex(index.flat[flat])
        raise ValueError(
            f"element {_index_text(flat, index.shape)} ({m_name} = {value!r}): the imaginary "
            f"part of the index must be 0 or negative: the index is n - ik with k >= 0 "
            f"absorbing, so an absorbing sphere is {complex(value.real, -value.imag)!r}")
    return index.real.copy(), np.asarray(np.negative(index.imag) + 0.0)


def boolean(value, name):
    """value as a bool: True, False (numpy's too), or the integers 1 and 0; ValueError for
    anything else, such as the string "no" (which bool() would take as true)."""
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    if isinstance(value, (int, np.integer)) and value in (0, 1):
        return bool(value)
    raise ValueError(f"{name} must be True or False, not {value!r}")


def whole_number(value, name, low, high, integral_float=False):
    """value as an int from low to high; ValueError for a fraction (2.7 is a mistake, not 2),
    for a number outside the range and for anything else. With integral_float a float of a
    whole value (1e5, as a budget is often written) is taken too.

    >>> whole_number(1e12, "max_sizes", 30, 2**31 - 1, integral_float=True)
    Traceback (most recent call last):
    ValueError: max_sizes must be a whole number from 30 to 2147483647, not 1000000000000
    """
    if integral_float and isinstance(value, (float, np.floating)) and np.isfinite(value) \
            and value == int(value):
        value = int(value)
    try:
        number = operator.index(value)
    except TypeError:
        raise ValueError(f"{name} must be a whole number from {low} to {high}, "
                         f"not {value!r}") from None
    if not low <= number <= high:
        raise ValueError(f"{name} must be a whole number from {low} to {high}, not {number}")
    return number


def broadcast_shape(named_shapes):
    """The shape (name, shape) pairs broadcast to; ValueError naming the two arguments that
    cannot be broadcast together, by their names rather than by their places in a list.

    >>> broadcast_shape([("m", (2,)), ("x", (3,))])
    Traceback (most recent call last):
    ValueError: the shapes of m (2,) and x (3,) cannot be broadcast together
    """
    shape = ()
    so_far = []
    for name, own in named_shapes:
        try:
            shape = np.broadcast_shapes(shape, own)
        except ValueError:
            # Extents that differ, neither of them 1, come from two of the arguments.
            for other, other_shape in so_far:
                try:
                    np.broadcast_shapes(other_shape, own)
                except ValueError:
                    raise ValueError(f"the shapes of {other} {other_shape} and {name} {own} "
                                     f"cannot be broadcast together") from None
            raise
        so_far.append((name, tuple(own)))
    return shape


def too_large(shape, what, bytes_per_sphere):
    """The MemoryError of a result that cannot be had: what it holds, for how many spheres,
    and how large it is, in place of a bare std::bad_alloc."""
    count = int(np.prod(shape, dtype=np.float64))
    size = count * bytes_per_sphere
    return MemoryError(
        f"the result ({what} of {count} spheres) needs {size / 1e9:.3g} GB, more than can be "
        f"had: ask for fewer quantities or angles, or compute the spheres in parts "
        f"(orvane.dask.mie computes a table block by block)")


def flat(value):
    """A broadcast array as the compiled core takes it: flat and contiguous, or its one value
    when it repeats a single number (so a scalar m is not copied for a million spheres).

    >>> flat(np.broadcast_to(1.33, (3, 2)))
    array([1.33])
    """
    if value.size > 1 and not any(value.strides):
        return np.array([value.flat[0]], dtype=value.dtype)
    return np.ascontiguousarray(value).ravel()
