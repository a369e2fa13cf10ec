-- A carried-over allocation of the Council (entity 2 of the consolidated
-- database) and one carried-over commitment on it, with a value.
INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, EMPRESA, BALCO, TIPO, RESTOS)
VALUES (8901, '01', '001', '01', '110', '000', 'S', 2, '321101', 'EX', 'S');
INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM, ANO_RESTO, TPEM_RESTO)
VALUES (90001, 90001, 'OR', '2023-03-01', 14, '110', '000', 8901, 500.00, 2023, 'OR');
