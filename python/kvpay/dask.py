"""Claims in a Dask DataFrame priced partition by partition, each as
price_frame() prices a pandas DataFrame, on whatever runs the Dask graph:
threads, local processes or a cluster of machines with kvpay installed on
each worker.

    import dask.dataframe as dd
    import kvpay.dask
    claims = dd.read_csv("claims-*.csv", dtype=str)
    priced = kvpay.dask.price(claims, figures="scaled")
    priced.groupby("return_code")["total_payment"].sum().compute()

Dask is imported only here, so that the rest of the module works in an
interpreter without it.
"""

from . import _frame


def dask_dataframe():
    """The dask.dataframe module, or ImportError saying that it is needed."""
    try:
        import dask.dataframe
    except ImportError:
        raise ImportError("kvpay: kvpay.dask needs Dask, which this Python lacks (Debian: "
                          "apt-get install python3-dask python3-distributed, for "
                          "/usr/bin/python3); the rest of kvpay works without it") from None
    return dask.dataframe


def price(ddf, *, keep=None, columns=None, figures="decimal", jobs=None, floats=None):
    """A Dask DataFrame of the priced claims of ddf: each partition is what
    kvpay.price_frame() returns for it with the same options, so the result
    has ddf's partitions and index, and the columns and dtypes price_frame()
    gives. Nothing is priced until the result is computed; the options and
    the columns of ddf are checked at once, on ddf's empty meta, and raise
    what price_frame() raises.

    jobs is the threads of each partition's pricing (None: one per core of
    the worker's machine): with several worker processes on one machine,
    jobs=1 keeps them from contending for the cores."""
    dd = dask_dataframe()
    if not isinstance(ddf, dd.DataFrame):
        raise TypeError("kvpay.dask.price: expected a dask DataFrame, not %s"
                        % type(ddf).__name__)
    import kvpay

    options = dict(keep=keep, columns=columns, figures=figures, jobs=jobs, floats=floats)
    _frame.pandas()
    meta = kvpay.price_frame(ddf._meta, **options)
    return ddf.map_partitions(kvpay.price_frame, meta=meta, **options)
